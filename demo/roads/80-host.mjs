// The platform services in the simulated Mac: a notification, a look at the running processes and
// the trusted roots, a tool run as administrator after the (simulated) dialog, and both restarts,
// which the simulated Mac only logs.
import { readFileSync } from 'node:fs';
import { SimMac, loadAddon } from '../../sim/js/simmac.mjs';
import { fakeTool, startRootwarden } from '../../sim/js/fakes.mjs';
import { signNode } from '../../sim/js/keyboard.mjs';

export const title = 'platform services: a notification, processes, roots, a privileged tool, two restarts';

export async function run() {
  const mac = new SimMac().enter();
  const hostkit = loadAddon('hostkit');
  const savedCertFile = process.env.SSL_CERT_FILE;
  delete process.env.SSL_CERT_FILE;
  try {
    mac.setState('notifications', { authorization: 'granted', frontmost: true });
    const granted = await new Promise((resolve) => hostkit.requestNotificationPermission(resolve));
    console.log(`notification permission: ${granted ? 'granted' : 'refused'}`);
    hostkit.showSimpleNotification('Your session has ended');
    await mac.until(() => mac.log('willPresent').length > 0, { what: 'the notification to be presented' });
    const [posted] = mac.log('addNotificationRequest');
    console.log(`notification ${posted.identifier}: "${posted.body}", shown as a banner (options ${mac.log('willPresent')[0].options})`);

    // Two processes of the demo's own beside the host: a sleeper and a shell that has ended.
    const sleeper = mac.spawn('/bin/sleep', ['30']);
    const ended = mac.spawn('/bin/sh', ['-c', 'exit 0']);
    await new Promise((resolve) => ended.once('exit', resolve));
    const processes = await hostkit.fetchRunningProcesses();
    console.log(`${processes.length} running processes, among them:`);
    for (const id of [process.pid, sleeper.pid, ended.pid]) {
      const p = processes.find((entry) => entry.id === id);
      if (p === undefined) console.log(`  ${id}  (ended and collected: not listed)`);
      else console.log(`  ${p.id}  session ${p.sessionId ?? '-'}  ${p.imagePath ?? '(no executable)'}`);
    }

    const pem = hostkit.loadNativeCerts();
    const roots = pem === undefined ? 0 : pem.split('-----BEGIN CERTIFICATE-----\n').length - 1;
    console.log(`${roots} trusted root certificates, one Base64 line each`);

    const tool = fakeTool(mac, '/Library/Zol/repair-permissions', `echo "repaired $*" > ${mac.at('repaired')}\nhead -c 1048576 /dev/zero`);
    const ran = hostkit.executeWithPrivileges(tool, ['--all']);
    console.log(`privileged tool: ${ran ? 'ran' : 'did not run'}, it says "${readFileSync(mac.at('repaired'), 'utf8').trim()}"`);
    mac.setState('authorization', 'deny');
    console.log(`with the dialog cancelled: ${hostkit.executeWithPrivileges(tool, ['--all']) ? 'ran' : 'did not run'}`);
    console.log(`an argument holding a NUL byte: ${hostkit.executeWithPrivileges(tool, ['--all\0; rm -rf /']) ? 'ran' : 'refused before any dialog'}`);

    hostkit.standardReboot();
    const [send] = mac.log('AESend');
    console.log(`standard restart: Apple event ${send.class}/${send.id} sent to the system process (logged only)`);
    signNode(mac);
    await startRootwarden(mac);
    hostkit.emergencyReboot();
    await mac.until(() => mac.log('reboot').length > 0, { what: 'rootwarden to restart' });
    console.log(`emergency restart: rootwarden logged ${JSON.stringify(mac.log('reboot')[0])}`);
  } finally {
    if (savedCertFile !== undefined) process.env.SSL_CERT_FILE = savedCertFile;
    mac.close();
  }
}
