// Run by upload.test.mjs inside `unshare -Urm`: an upload into a small tmpfs mounted in this
// process's own mount namespace runs out of space. Prints the outcome as JSON; exits 99 (with the
// reason) when the namespace cannot mount.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { setUp } from './helpers.mjs';
import { folderHandle, upload } from './upload_helpers.mjs';

const { mac, fc, home } = setUp();
const small = path.join(home, 'Small');
mkdirSync(small);
try {
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=256k', 'tmpfs', small], { stdio: 'pipe' });
} catch (e) {
  console.log(`a tmpfs cannot be mounted here: ${e.stderr}`);
  mac.close();
  process.exit(99);
}
fc.start();
const handle = await folderHandle(fc, home, 'Small');
const { how, log } = await upload(fc, 1, handle, [{ path: 'big', data: Buffer.alloc(1048576, 7) }]);
fc.stop();
console.log(JSON.stringify({ how, failure: log.find((e) => e[0] === 'failed'), left: readdirSync(small) }));
execFileSync('umount', [small]);
mac.close();
