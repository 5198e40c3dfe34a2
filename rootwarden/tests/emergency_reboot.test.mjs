// The emergency reboot service: any datagram from one of the application's own processes restarts
// the machine (logged in the simulated Mac); a datagram from any other process does nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, chownSync, existsSync, statSync, writeFileSync, mkdirSync } from 'node:fs';
import { SimMac, program } from '../../sim/js/simmac.mjs';
import { copyProgram, dgram, emergencyRebootSocket, signExecutable, startRootwarden } from '../../sim/js/fakes.mjs';

test('emergency reboot: own requests of any content restart, others are refused', async () => {
  const mac = new SimMac();
  try {
    // A stale file at the path is replaced by the service's socket.
    mkdirSync(mac.at('private/var/run'), { recursive: true });
    writeFileSync(mac.at(emergencyRebootSocket), 'stale');
    signExecutable(mac, program('zolsim'));
    const unlisted = copyProgram(mac, 'zolsim', 'elsewhere/zolsim');
    const otherTeam = copyProgram(mac, 'zolsim', 'other/zolsim');
    signExecutable(mac, otherTeam, 'Z9Z9Z9Z9Z9');
    await startRootwarden(mac);
    const socket = mac.at(emergencyRebootSocket);
    assert.ok(statSync(socket).isSocket());
    assert.equal(statSync(socket).mode & 0o777, 0o777);

    // The refused senders stay alive while the service looks at them, so that they are refused
    // for who they are rather than for having gone.
    const refused = [
      mac.spawn(unlisted, ['dgram', 'send', '--wait', '3000', socket, '00']),
      mac.spawn(otherTeam, ['dgram', 'send', '--wait', '3000', socket, '00']),
    ];
    await Promise.all(refused.map((c) => new Promise((r) => c.once('spawn', r))));
    // An own sender, too, must still run when it is checked.
    const own = ['00', '', '0102030405'].map((data) => dgram(mac, 'send', '--wait', '2000', socket, data));
    for (const sent of await Promise.all(own)) assert.equal(sent.code, 0);
    await mac.until(() => mac.log('reboot').length >= 3, { what: 'three reboots to be logged' });
    await Promise.all(refused.map((c) => new Promise((r) => (c.exitCode !== null ? r() : c.once('exit', r)))));
    // Requests are served in order: once this one is logged, every earlier one has been seen.
    assert.equal((await dgram(mac, 'send', '--wait', '2000', socket, '00')).code, 0);
    await mac.until(() => mac.log('reboot').length >= 4, { what: 'the last reboot to be logged' });
    assert.deepEqual(mac.log('reboot'), Array(4).fill({ api: 'reboot', howto: 0 }));
  } finally {
    mac.close();
  }
});

test('emergency reboot: a sender that runs a signed program after sending is refused', async () => {
  const mac = new SimMac();
  try {
    signExecutable(mac, program('zolsim'));
    const unsigned = copyProgram(mac, 'zolsim', 'elsewhere/zolsim');
    const daemon = await startRootwarden(mac);
    const socket = mac.at(emergencyRebootSocket);
    // Stopped, the daemon comes to the datagrams only once their sender runs the signed program,
    // which then stays alive while it is looked at.
    daemon.kill('SIGSTOP');
    const signedRuns = mac.at('signed-runs.sock');
    const sender = mac.spawn(unsigned, ['dgram', 'send', '--count', '5', socket, '00',
      '--then', program('zolsim'), 'dgram', 'recv', '--wait', '8000', signedRuns]);
    await mac.until(() => existsSync(signedRuns), { what: 'the sender to run the signed program' });
    daemon.kill('SIGCONT');
    // Requests are served in order: once this one is logged, every earlier one has been seen.
    assert.equal((await dgram(mac, 'send', '--wait', '2000', socket, '00')).code, 0);
    await mac.until(() => mac.log('reboot').length >= 1, { what: 'the signed sender\'s reboot' });
    assert.equal(sender.exitCode, null, 'the sender still ran the signed program when it was checked');
    assert.deepEqual(mac.log('reboot'), [{ api: 'reboot', howto: 0 }]);
  } finally {
    mac.close();
  }
});

// As another user, in a user and pid namespace of its own, where the kernel lets it attach
// credentials that name any process of the namespace.
const nobody = ['--reuid=65534', '--regid=65534', '--clear-groups'];
const namespacesForUsers = spawnSync('setpriv', [...nobody, 'unshare', '-Urp', '--fork', 'true']).status === 0;

test('emergency reboot: a sender that names a signed process of a namespace of its own is refused',
  { skip: !namespacesForUsers && 'this machine gives users no namespaces of their own' }, async () => {
    const mac = new SimMac();
    try {
      signExecutable(mac, program('zolsim'));
      chmodSync(mac.root, 0o755);
      // Both programs inside the simulated Mac, which the other user reaches wherever the build
      // lies.
      const signed = copyProgram(mac, 'zolsim', 'signed/zolsim');
      signExecutable(mac, signed);
      const unsigned = copyProgram(mac, 'zolsim', 'elsewhere/zolsim');
      await startRootwarden(mac);
      const socket = mac.at(emergencyRebootSocket);
      const box = mac.at('box');
      mkdirSync(box);
      chownSync(box, 65534, 65534);
      // The signed program runs on while it is looked at; the unsigned one sends in its name. The
      // namespace ends with unshare, so nothing of it outlives the test.
      const script = `"$1" dgram recv --wait 8000 "$2" & signed=$!
        for i in $(seq 500); do [ -S "$2" ] && break; sleep 0.01; done
        "$3" dgram send --as-pid $signed "$4" 00 && echo sent
        wait`;
      const spoof = mac.spawn('setpriv', [...nobody, 'unshare', '-Urp', '--fork', '--kill-child', 'sh', '-c', script,
        'sh', signed, `${box}/signed.sock`, unsigned, socket]);
      let out = '';
      let err = '';
      spoof.stdout.on('data', (d) => (out += d));
      spoof.stderr.on('data', (d) => (err += d));
      await mac.until(() => out.includes('sent') || spoof.exitCode !== null, { what: 'the request in another\'s name' });
      assert.equal(out, 'sent\n', `the kernel let the credentials through: ${err}`);
      // Requests are served in order: once this one is logged, the one before has been seen.
      assert.equal((await dgram(mac, 'send', '--wait', '2000', socket, '00')).code, 0);
      await mac.until(() => mac.log('reboot').length >= 1, { what: 'the signed sender\'s reboot' });
      assert.equal(spoof.exitCode, null, 'the named program still ran when it was checked');
      assert.deepEqual(mac.log('reboot'), [{ api: 'reboot', howto: 0 }]);
    } finally {
      mac.close();
    }
  });
