// Outside peers and signatures of the simulated Mac that tests and the demo set up: executables and
// packages carrying a developer identity, the system tools as small shell scripts, and the daemon.
import { appendFileSync, chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync, statSync } from 'node:fs';
import { createHash } from 'node:crypto';
import path from 'node:path';
import { program } from './simmac.mjs';

/** The application's developer identity. */
export const team = 'K2QW9ZV4RB';

/** Lists the executable at the absolute `file` as signed by `signer`. */
export function signExecutable(mac, file, signer = team) {
  appendFileSync(mac.at('sim/codesign'), `exe ${signer} ${file}\n`);
}

/** Writes `data` as a package at `relative` and, unless `signer` is null, lists its digest. */
export function writePackage(mac, relative, data, signer = team) {
  const file = mac.writeFile(relative, data);
  const digest = createHash('sha256').update(data).digest('hex');
  if (signer !== null) appendFileSync(mac.at('sim/codesign'), `pkg ${signer} ${digest}\n`);
  return { file, digest };
}

/** Installs a shell script as the system tool at the fixed path `fixed` ("/usr/sbin/installer"). */
export function fakeTool(mac, fixed, body) {
  const file = mac.writeFile(fixed.slice(1), `#!/bin/sh\n${body}\n`);
  chmodSync(file, 0o755);
  return file;
}

/** Copies the built program `name` to `relative` in the simulated Mac (a copy is a new file). */
export function copyProgram(mac, name, relative) {
  const file = mac.at(relative);
  mkdirSync(path.dirname(file), { recursive: true });
  copyFileSync(program(name), file);
  chmodSync(file, 0o755);
  return file;
}

export const updateInstallerSocket = 'private/var/run/com.orvenworks.zol.update-installer.sock';
export const emergencyRebootSocket = 'private/var/run/com.orvenworks.zol.emergency-reboot.sock';

/** Starts rootwarden in daemon mode and waits until its datagram services are bound. */
export async function startRootwarden(mac) {
  mkdirSync(mac.at('private/var/run'), { recursive: true });
  const child = mac.spawn(program('rootwarden'));
  const bound = (p) => statSync(mac.at(p), { throwIfNoEntry: false })?.isSocket() ?? false;
  await mac.until(() => child.exitCode !== null || (bound(updateInstallerSocket) && bound(emergencyRebootSocket)),
    { what: 'rootwarden to bind its sockets' });
  if (child.exitCode !== null) throw new Error(`rootwarden ended with status ${child.exitCode}`);
  return child;
}

/** Runs `file` with `args` to its end without blocking this process; resolves to its status and
 *  output. `options` go to spawn (env defaults to the simulated Mac's). */
export function runProgram(mac, file, args = [], options = {}) {
  return new Promise((resolve, reject) => {
    const child = mac.spawn(file, args, options);
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    child.on('error', reject);
    child.on('close', (code, signal) => resolve({ code, signal, stdout, stderr }));
  });
}

/** `zolsim dgram ARGS...`, run without blocking this process. */
export function dgram(mac, ...args) {
  return runProgram(mac, program('zolsim'), ['dgram', ...args]);
}

/**
 * The system tools of an update in the simulated Mac, as shell scripts that record how they were
 * run: "/usr/sbin/pkgutil" (rejects a package whose content holds REJECT), "/usr/sbin/installer"
 * (fails on FAIL; on WAIT it marks itself started and waits for the file `release`) and
 * "/usr/bin/open". Each writes one line per run to `pkgutil.log`, `installer.log` or `open.log` at
 * the root; the installer's line holds its four arguments, the package's SHA-256 digest, the
 * command line of the process that started it, that process's id and group id, and the hex mask of
 * the signals the installer ignores, joined by "|".
 */
export function fakeUpdateTools(mac, { openStatus = 0 } = {}) {
  const r = mac.root;
  fakeTool(mac, '/usr/sbin/pkgutil', `echo "$*" >> ${r}/pkgutil.log\ngrep -q REJECT "$2" && exit 1\nexit 0`);
  fakeTool(mac, '/usr/sbin/installer', [
    'digest=$(sha256sum "$2" | cut -c1-64)',
    'parent=$(tr "\\0" " " < /proc/$PPID/cmdline)',
    'group=$(cut -d" " -f5 /proc/$PPID/stat)',
    'ignored=$(sed -n "s/^SigIgn:\\t//p" /proc/$$/status)',
    `printf '%s|%s|%s|%s|%s|%s|%s|%s|%s\\n' "$1" "$2" "$3" "$4" "$digest" "$parent" "$PPID" "$group" "$ignored" >> ${r}/installer.log`,
    `if grep -q WAIT "$2"; then touch ${r}/started.$$; while [ ! -e ${r}/release ]; do sleep 0.02; done; fi`,
    'grep -q FAIL "$2" && exit 1',
    'exit 0',
  ].join('\n'));
  fakeTool(mac, '/usr/bin/open', `echo "$*" >> ${r}/open.log\nexit ${openStatus}`);
}

/** The lines a fake tool recorded. */
export function toolLog(mac, name) {
  const file = mac.at(`${name}.log`);
  return existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : [];
}
