// A self-update in the simulated Mac: the application's update requester hands a signed package to
// rootwarden, which checks it, installs it from a private copy in install mode and answers; the
// requester then relaunches the application in background mode.
import { mkdirSync } from 'node:fs';
import { SimMac } from '../../sim/js/simmac.mjs';
import {
  copyProgram, fakeUpdateTools, runProgram, signExecutable, startRootwarden, toolLog, writePackage,
} from '../../sim/js/fakes.mjs';

export const title = 'a self-update: patchporter asks rootwarden to install a package, then relaunches';

export async function run() {
  const mac = new SimMac();
  try {
    fakeUpdateTools(mac);
    const requester = copyProgram(mac, 'patchporter', 'Applications/Zol.app/Contents/MacOS/patchporter');
    signExecutable(mac, requester);
    const pkg = writePackage(mac, 'Users/demo/Downloads/Zol 2.0.pkg', 'the new version');
    mkdirSync(mac.at('Users/demo/tmp'), { recursive: true });
    console.log(`package ${pkg.file}\n  sha256 ${pkg.digest}, listed with the developer identity`);

    await startRootwarden(mac);
    console.log('rootwarden serves the update installer socket');

    const started = Date.now();
    const result = await runProgram(mac, requester, [pkg.file, '--background'],
      { env: { ...mac.env, TMPDIR: mac.at('Users/demo/tmp') } });
    console.log(`patchporter exited with status ${result.code} after ${Date.now() - started} ms${result.stderr ? `: ${result.stderr.trim()}` : ''}`);
    for (const line of toolLog(mac, 'pkgutil')) console.log(`pkgutil ${line}`);
    for (const line of toolLog(mac, 'installer')) {
      const [a1, copy, a3, a4, digest] = line.split('|');
      console.log(`installer ${a1} ${copy} ${a3} ${a4}\n  installed content sha256 ${digest}`);
    }
    for (const line of toolLog(mac, 'open')) console.log(`open ${line}`);
    if (result.code !== 0 || toolLog(mac, 'open').length !== 1) throw new Error('the self-update did not complete');
  } finally {
    mac.close();
  }
}
