// hostkit as the host uses it, in a simulated Mac: the queries against simulated answers, the
// installed applications, permissions and notifications, the process list, the trusted roots,
// privileged execution and both reboot requests.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import {
  chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, opendirSync, readFileSync, readlinkSync, rmSync,
  symlinkSync, unlinkSync,
  writeFileSync,
} from 'node:fs';
import path from 'node:path';
import { SimMac, buildDir, loadAddon } from '../../sim/js/simmac.mjs';
import { startRootwarden } from '../../sim/js/fakes.mjs';
import { signNode } from '../../sim/js/keyboard.mjs';

const hostkit = loadAddon('hostkit');
const addonFile = path.join(buildDir, 'addons', 'hostkit.node');

/** Runs `body(mac)` with this process living in a fresh simulated Mac. */
async function inMac(body) {
  const mac = new SimMac().enter();
  try {
    await body(mac);
  } finally {
    mac.close();
  }
}

/** Runs `code` in a fresh host with the add-on loaded as `addon`, in `mac`; its standard output.
 *  For what is once per process (the notification delegate). */
function inFreshHost(mac, code) {
  return execFileSync(process.execPath, ['-e', `const addon = require(${JSON.stringify(addonFile)});\n${code}`],
    { env: mac.env, encoding: 'utf8' });
}

const apis = (mac) => mac.log().map((r) => r.api);

/** Calls an asynchronous check and gives what its callback received: `this` and the arguments. */
const callbackOf = (check) => new Promise((resolve) => check(function (...args) {
  resolve({ self: this, args });
}));

test('registration sets the sixteen functions in order', () => {
  assert.deepEqual(Object.keys(hostkit), [
    'requestNotificationPermission', 'showSimpleNotification', 'standardReboot', 'emergencyReboot', 'isLocked',
    'loadNativeCerts', 'getLocaleName', 'executeWithPrivileges', 'fetchRunningProcesses', 'getInstalledPackages',
    'playAlertSound', 'getSystemCursor', 'getMachineId', 'checkPersistentScreenCapturePermission',
    'passiveCheckScreenCapturePermission', 'checkScreenCapturePermission',
  ]);
});

test('the machine identifier is null and the system cursor a fresh fixed description', () => {
  assert.equal(hostkit.getMachineId(), null);
  const first = hostkit.getSystemCursor();
  assert.deepEqual(Object.entries(first), [['type', 'preset'], ['preset', 'none']]);
  assert.notEqual(hostkit.getSystemCursor(), first);
  assert.deepEqual(hostkit.getSystemCursor(), first);
});

test('the locale name is the current locale identifier with "-" for every "_"', () => inMac((mac) => {
  for (const [identifier, name] of [['en_US', 'en-US'], ['zh-Hans_CN', 'zh-Hans-CN'], ['fr', 'fr'], ['a_b_c', 'a-b-c']]) {
    mac.setState('locale', identifier);
    assert.equal(hostkit.getLocaleName(), name, identifier);
  }
}));

test('the session is locked only while its dictionary holds the key, whatever its value', () => inMac((mac) => {
  const cases = [
    { name: 'default session', session: undefined, locked: false },
    { name: 'no session dictionary', session: null, locked: false },
    { name: 'other keys', session: { kCGSSessionOnConsoleKey: true }, locked: false },
    { name: 'key true', session: { CGSSessionScreenIsLocked: true }, locked: true },
    { name: 'key false', session: { CGSSessionScreenIsLocked: false }, locked: true },
    { name: 'key zero', session: { CGSSessionScreenIsLocked: 0 }, locked: true },
  ];
  for (const c of cases) {
    if (c.session !== undefined) mac.setState('session', c.session);
    assert.equal(hostkit.isLocked(), c.locked, c.name);
  }
}));

test('the alert sound is stopped and played; without it nothing happens', () => inMac((mac) => {
  assert.equal(hostkit.playAlertSound(), undefined);
  assert.deepEqual(mac.log(), [{ api: 'NSSound.stop', name: 'Sosumi' }, { api: 'NSSound.play', name: 'Sosumi' }]);
  mac.setState('sounds', ['Basso']);
  assert.equal(hostkit.playAlertSound(), undefined);
  assert.equal(mac.log().length, 2);
}));

test('installed applications: the bundle folders of /Applications in the folder\'s order', () => inMac((mac) => {
  assert.deepEqual(hostkit.getInstalledPackages(), [], 'no /Applications folder');
  for (const bundle of ['Safari.app', 'Notes.APP', 'Mail.app', '.app', 'Safari.app.old']) mkdirSync(mac.at(`Applications/${bundle}`), { recursive: true });
  writeFileSync(mac.at('Applications/Tool.app'), 'a plain file');
  symlinkSync(mac.at('Applications/Safari.app'), mac.at('Applications/Link.app'));
  const order = [];
  const dir = opendirSync(mac.at('Applications'));
  for (let entry; (entry = dir.readSync()) !== null;) order.push(entry.name);
  dir.closeSync();
  const expected = order.filter((n) => ['Safari.app', 'Mail.app', '.app'].includes(n))
    .map((key) => ({ key, displayName: key.slice(0, -4) }));
  const packages = hostkit.getInstalledPackages();
  assert.deepEqual(packages, expected);
  assert.deepEqual(Object.keys(packages[0]), ['key', 'displayName']);
}));

test('screen capture: the request, then the preflight only when the request answered true', () => inMac((mac) => {
  const cases = [
    { request: true, preflight: true, allowed: true, asked: ['CGRequestScreenCaptureAccess', 'CGPreflightScreenCaptureAccess'] },
    { request: true, preflight: false, allowed: false, asked: ['CGRequestScreenCaptureAccess', 'CGPreflightScreenCaptureAccess'] },
    { request: false, preflight: true, allowed: false, asked: ['CGRequestScreenCaptureAccess'] },
  ];
  for (const c of cases) {
    const before = mac.log().length;
    mac.setState('screenCapture', { request: c.request, preflight: c.preflight, shareableContent: 'ok' });
    assert.equal(hostkit.checkScreenCapturePermission(), c.allowed, JSON.stringify(c));
    assert.deepEqual(apis(mac).slice(before), c.asked, JSON.stringify(c));
  }
  for (const preflight of [true, false]) {
    const before = mac.log().length;
    mac.setState('screenCapture', { request: !preflight, preflight, shareableContent: 'ok' });
    assert.equal(hostkit.passiveCheckScreenCapturePermission(), preflight);
    assert.deepEqual(apis(mac).slice(before), ['CGPreflightScreenCaptureAccess']);
  }
}));

test('asynchronous permissions: each callback gets one boolean, with this undefined', () => inMac(async (mac) => {
  const cases = [
    { name: 'content listed', key: 'screenCapture', value: { shareableContent: 'ok' }, check: 'checkPersistentScreenCapturePermission', answer: true, log: { api: 'getShareableContent' } },
    { name: 'content refused', key: 'screenCapture', value: { shareableContent: 'error' }, check: 'checkPersistentScreenCapturePermission', answer: false, log: { api: 'getShareableContent' } },
    { name: 'notifications granted', key: 'notifications', value: { authorization: 'granted' }, check: 'requestNotificationPermission', answer: true, log: { api: 'requestAuthorization', options: 6 } },
    { name: 'notifications denied', key: 'notifications', value: { authorization: 'denied' }, check: 'requestNotificationPermission', answer: false, log: { api: 'requestAuthorization', options: 6 } },
  ];
  for (const c of cases) {
    const before = mac.log().length;
    mac.setState(c.key, c.value);
    let returned;
    const received = await callbackOf((f) => (returned = hostkit[c.check](f)));
    assert.equal(returned, undefined, c.name);
    assert.deepEqual(received, { self: undefined, args: [c.answer] }, c.name);
    assert.deepEqual(mac.log().slice(before), [c.log], c.name);
  }
}));

test('asynchronous permissions: a system that never answers leaves the callback uncalled and the host alive', () => inMac((mac) => {
  const cases = [
    { key: 'screenCapture', value: { shareableContent: 'never' }, check: 'checkPersistentScreenCapturePermission' },
    { key: 'notifications', value: { authorization: 'never' }, check: 'requestNotificationPermission' },
  ];
  for (const c of cases) {
    mac.setState(c.key, c.value);
    // The timer does not hold the host: only the check's channel handle can keep it running.
    const out = inFreshHost(mac, `
      addon.${c.check}(() => console.log('called'));
      setTimeout(() => { console.log('still running'); process.exit(0); }, 100).unref();`);
    assert.equal(out, 'still running\n', c.check);
  }
}));

test('argument faults throw before any request is made', () => inMac((mac) => {
  const cases = [
    { name: 'no callback', call: () => hostkit.checkPersistentScreenCapturePermission(), message: 'not enough arguments' },
    { name: 'callback not a function', call: () => hostkit.requestNotificationPermission(1), message: 'failed to downcast any to function' },
    { name: 'no path', call: () => hostkit.executeWithPrivileges(), message: 'not enough arguments' },
    { name: 'no arguments', call: () => hostkit.executeWithPrivileges('/bin/true'), message: 'not enough arguments' },
    { name: 'arguments not an Array', call: () => hostkit.executeWithPrivileges('/bin/true', 'x'), message: 'failed to downcast any to Array' },
    { name: 'an argument not a string', call: () => hostkit.executeWithPrivileges('/bin/true', ['a', 1]), message: 'failed to downcast any to string' },
    // Its length promises more strings than memory holds: the first element already fails.
    { name: 'a sparse Array of the greatest length', call: () => hostkit.executeWithPrivileges('/bin/true', Object.assign([], { length: 2 ** 32 - 1 })), message: 'failed to downcast any to string' },
  ];
  for (const c of cases) assert.throws(c.call, { name: 'TypeError', message: c.message }, c.name);
  assert.deepEqual(mac.log(), []);
}));

const identifier = /^com\.orvenworks\.zol\.[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

test('notifications: the delegate is set once, each request gets a fresh identifier', () => inMac((mac) => {
  inFreshHost(mac, 'addon.showSimpleNotification("hello"); addon.showSimpleNotification("hello");');
  const [setDelegate, ...requests] = mac.log();
  assert.deepEqual(setDelegate, { api: 'setDelegate' });
  assert.deepEqual(requests.map((r) => [r.api, r.body]), [['addNotificationRequest', 'hello'], ['addNotificationRequest', 'hello']]);
  assert.match(requests[0].identifier, identifier);
  assert.match(requests[1].identifier, identifier);
  assert.notEqual(requests[0].identifier, requests[1].identifier);
}));

test('notifications: a first call with a number throws and has installed the delegate', () => inMac((mac) => {
  const out = inFreshHost(mac, `
    try { addon.showSimpleNotification(5); } catch (e) { console.log(e.name, e.message); }
    try { addon.showSimpleNotification(); } catch (e) { console.log(e.name, e.message); }`);
  assert.equal(out, 'TypeError failed to downcast any to string\nTypeError not enough arguments\n');
  assert.deepEqual(mac.log(), [{ api: 'setDelegate' }]);
}));

test('notifications: while frontmost, the delegate shows each one as a banner', () => inMac(async (mac) => {
  mac.setState('notifications', { authorization: 'granted', frontmost: true });
  // In this process, which lives on while the center's queue calls the delegate (a host that
  // ended at once could take the queue's thread with it).
  hostkit.showSimpleNotification('while in front');
  await mac.until(() => mac.log('willPresent').length === 1, { what: 'the delegate to be asked' });
  assert.deepEqual(mac.log('willPresent'), [{ api: 'willPresent', options: 16 }]);
}));

/** The session id of process `pid`, from its stat line (the field after the state and parents). */
function sessionOf(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[3]);
}

test('processes: this one, a zombie and one whose executable was deleted', () => inMac(async (mac) => {
  // "true" ends at once, and its parent, now "sleep", never collects it.
  const zombieParent = spawn('sh', ['-c', 'true & exec sleep 30'], { stdio: 'ignore' });
  const deletedCopy = mac.at('sleeper');
  copyFileSync('/bin/sleep', deletedCopy);
  const deleted = spawn(deletedCopy, ['30'], { stdio: 'ignore' });
  try {
    let zombie;
    await mac.until(() => {
      const children = readFileSync(`/proc/${zombieParent.pid}/task/${zombieParent.pid}/children`, 'utf8').trim();
      if (!children || !readlinkSync(`/proc/${zombieParent.pid}/exe`).endsWith('sleep')) return false;
      zombie = Number(children);
      return readFileSync(`/proc/${zombie}/stat`, 'utf8').includes(') Z ');
    }, { what: 'a zombie' });
    await mac.until(() => readlinkSync(`/proc/${deleted.pid}/exe`) === deletedCopy, { what: 'the copy to run' });
    unlinkSync(deletedCopy);

    const processes = await hostkit.fetchRunningProcesses();
    const byId = new Map(processes.map((p) => [p.id, p]));
    assert.deepEqual(Object.keys(processes[0]), ['id', 'sessionId', 'imagePath']);
    assert.deepEqual(byId.get(process.pid),
      { id: process.pid, sessionId: sessionOf(process.pid), imagePath: readlinkSync('/proc/self/exe') });
    assert.equal(byId.get(zombie)?.imagePath, null, 'a zombie has no executable');
    assert.equal(byId.get(deleted.pid)?.imagePath, `${deletedCopy} (deleted)`);
  } finally {
    zombieParent.kill('SIGKILL');
    deleted.kill('SIGKILL');
  }
}));

test('processes: two overlapping lists both resolve, each its own', async () => {
  const [first, second] = await Promise.all([hostkit.fetchRunningProcesses(), hostkit.fetchRunningProcesses()]);
  assert.notEqual(first, second);
  for (const list of [first, second]) assert.ok(list.some((p) => p.id === process.pid));
});

const asRoot = process.getuid() === 0;

test('processes: another user\'s process is listed with a null path', { skip: !asRoot && 'needs root to run as another user' }, () => {
  // A host running as nobody looks at this process, which runs as root. It loads a copy of the
  // add-on in a folder of its own that anyone can read: the build may lie below a private one.
  const shared = mkdtempSync('/tmp/hostkit-');
  let run;
  try {
    chmodSync(shared, 0o755);
    const copy = path.join(shared, 'hostkit.node');
    copyFileSync(addonFile, copy);
    chmodSync(copy, 0o644);
    run = spawnSync('setpriv', ['--reuid=65534', '--regid=65534', '--clear-groups', process.execPath, '-e', `
      require(${JSON.stringify(copy)}).fetchRunningProcesses().then((list) => {
        const own = list.find((p) => p.id === process.pid);
        const other = list.find((p) => p.id === ${process.pid});
        console.log(JSON.stringify({ own: own.imagePath, other }));
      });`], { encoding: 'utf8', cwd: shared });
  } finally {
    rmSync(shared, { recursive: true, force: true });
  }
  assert.equal(run.status, 0, run.stderr);
  const { own, other } = JSON.parse(run.stdout);
  assert.equal(own, readlinkSync('/proc/self/exe'));
  assert.deepEqual(other, { id: process.pid, sessionId: sessionOf(process.pid), imagePath: null });
});

const base64Of = (size) => Buffer.from(Array.from({ length: size }, (_, i) => i)).toString('base64');
const certificateBlock = (der) => `-----BEGIN CERTIFICATE-----\n${der.toString('base64').replace(/.{1,64}/g, '$&\n')}-----END CERTIFICATE-----\n`;
const oneLineBlock = (base64) => `-----BEGIN CERTIFICATE-----\n${base64}\n-----END CERTIFICATE-----\n`;

test('certificates from SSL_CERT_FILE, read afresh at every call', () => inMac((mac) => {
  const der = (size) => Buffer.from(Array.from({ length: size }, (_, i) => i));
  const privateKey = '-----BEGIN PRIVATE KEY-----\nc2VjcmV0IGtleQ==\n-----END PRIVATE KEY-----\n';
  const cases = [
    { name: '1 byte', text: certificateBlock(der(1)), pem: oneLineBlock('AA==') },
    { name: '2 bytes', text: certificateBlock(der(2)), pem: oneLineBlock('AAE=') },
    { name: '3 bytes', text: certificateBlock(der(3)), pem: oneLineBlock('AAEC') },
    { name: '49 bytes on one line', text: certificateBlock(der(49)), pem: oneLineBlock(base64Of(49)) },
    { name: 'a private key never copied', text: privateKey + certificateBlock(der(3)) + privateKey, pem: oneLineBlock('AAEC') },
    { name: 'two in order', text: certificateBlock(der(2)) + certificateBlock(der(1)), pem: oneLineBlock('AAE=') + oneLineBlock('AA==') },
    { name: 'no certificate', text: privateKey, pem: '' },
    { name: 'an empty file', text: '', pem: '' },
    { name: 'a damaged block', text: certificateBlock(der(3)).replace('AAEC', 'AA*C'), pem: undefined },
    { name: 'a block without its end', text: '-----BEGIN CERTIFICATE-----\nAAEC\n', pem: undefined },
  ];
  const previous = process.env.SSL_CERT_FILE;
  try {
    cases.forEach((c, i) => {
      process.env.SSL_CERT_FILE = mac.writeFile(`certs/${i}.pem`, c.text);
      assert.equal(hostkit.loadNativeCerts(), c.pem, c.name);
    });
    process.env.SSL_CERT_FILE = mac.at('certs/missing.pem');
    assert.equal(hostkit.loadNativeCerts(), undefined, 'a missing file');
    // The file wins over the trust settings, which are not asked.
    mac.setState('trustSettingsFail', true);
    process.env.SSL_CERT_FILE = mac.at('certs/0.pem');
    assert.equal(hostkit.loadNativeCerts(), oneLineBlock('AA=='));
  } finally {
    if (previous === undefined) delete process.env.SSL_CERT_FILE;
    else process.env.SSL_CERT_FILE = previous;
  }
}));

test('certificates from the trust settings: the system\'s bundle, unless the query fails', () => inMac((mac) => {
  const previous = process.env.SSL_CERT_FILE;
  delete process.env.SSL_CERT_FILE;
  try {
    const bundle = readFileSync('/etc/ssl/certs/ca-certificates.crt', 'utf8');
    const expected = [...bundle.matchAll(/-----BEGIN CERTIFICATE-----\n([^-]*)-----END CERTIFICATE-----/g)]
      .map((m) => oneLineBlock(m[1].replace(/\s/g, '')));
    assert.ok(expected.length > 0);
    assert.equal(hostkit.loadNativeCerts(), expected.join(''));
    mac.setState('trustSettingsFail', true);
    assert.equal(hostkit.loadNativeCerts(), undefined);
  } finally {
    if (previous !== undefined) process.env.SSL_CERT_FILE = previous;
  }
}));

/** A tool in the simulated Mac that records, in `ran/<its pid>`, its arguments, user id and input. */
function recordingTool(mac, body = '') {
  mkdirSync(mac.at('ran'), { recursive: true });
  const tool = mac.writeFile('tools/record', `#!/bin/sh
{ for a in "$@"; do echo "arg:$a"; done; echo "uid:$(id -u)"; echo "stdin:$(readlink /proc/self/fd/0)"; } > ${mac.at('ran')}/$$
${body}\n`);
  chmodSync(tool, 0o755);
  return tool;
}

const runs = (mac) => (existsSync(mac.at('ran')) ? execFileSync('ls', [mac.at('ran')], { encoding: 'utf8' }).split('\n').filter(Boolean) : []);
const runRecord = (mac, pid) => readFileSync(mac.at(`ran/${pid}`), 'utf8').trim().split('\n');
const granted = (tool, args) => [
  { api: 'AuthorizationCreate', rights: ['system.privilege.admin'], flags: 19 },
  { api: 'AuthorizationExecuteWithPrivileges', path: tool, arguments: args },
  { api: 'AuthorizationFree' },
];

test('privileged execution: allowed, the tool runs as the caller with no input and is collected', () => inMac(async (mac) => {
  const tool = recordingTool(mac);
  for (const args of [['one', 'two words', ''], []]) {
    const before = mac.log().length;
    assert.equal(hostkit.executeWithPrivileges(tool, args), true);
    assert.deepEqual(mac.log().slice(before), granted(tool, args));
  }
  const [first, second] = runs(mac);
  assert.ok(second, 'two runs');
  const records = [runRecord(mac, first), runRecord(mac, second)].sort((a, b) => a.length - b.length);
  const common = [`uid:${process.getuid()}`, 'stdin:/dev/null'];
  assert.deepEqual(records, [common, ['arg:one', 'arg:two words', 'arg:', ...common]]);
  // Collected: gone from the process table, not left behind as a zombie.
  for (const pid of [first, second]) await mac.until(() => !existsSync(`/proc/${pid}`), { what: `tool ${pid} to be collected` });
}));

test('privileged execution: much output is read to its end', () => inMac((mac) => {
  const tool = recordingTool(mac, 'head -c 16777216 /dev/zero');
  assert.equal(hostkit.executeWithPrivileges(tool, []), true);
  assert.equal(runs(mac).length, 1);
}));

test('privileged execution: a refused dialog and a missing tool give false', () => inMac((mac) => {
  const tool = recordingTool(mac);
  mac.setState('authorization', 'deny');
  assert.equal(hostkit.executeWithPrivileges(tool, ['x']), false);
  assert.deepEqual(mac.log(), [granted(tool, ['x'])[0]]);
  assert.deepEqual(runs(mac), []);

  mac.setState('authorization', 'allow');
  const missing = mac.at('tools/missing');
  const before = mac.log().length;
  assert.equal(hostkit.executeWithPrivileges(missing, []), false);
  assert.deepEqual(mac.log().slice(before), granted(missing, []), 'the dialog came first; the authorization is freed');
}));

test('privileged execution: a NUL in the path or an argument gives false before any dialog', () => inMac((mac) => {
  const tool = recordingTool(mac);
  const cases = [
    { name: 'an argument', path: tool, args: ['kept', 'cut\0off'] },
    { name: 'the only argument', path: tool, args: ['\0'] },
    { name: 'the path', path: `${tool}\0.bak`, args: [] },
  ];
  for (const c of cases) assert.equal(hostkit.executeWithPrivileges(c.path, c.args), false, c.name);
  assert.deepEqual(mac.log(), []);
  assert.deepEqual(runs(mac), []);
}));

test('standard reboot: the restart event goes to the system process, without reply', () => inMac((mac) => {
  assert.equal(hostkit.standardReboot(), undefined);
  assert.deepEqual(mac.log(), [
    { api: 'AECreateDesc' }, { api: 'AECreateAppleEvent' }, { api: 'AEDisposeDesc' },
    { api: 'AESend', class: 'aevt', id: 'rest', mode: 1, priority: 0, timeout: -1 },
    { api: 'AEDisposeDesc' }, { api: 'AEDisposeDesc' },
  ]);
  mac.setState('appleEvents', { call: 'AESend', status: -600 });
  assert.equal(hostkit.standardReboot(), undefined, 'a failure is not reported');
}));

test('emergency reboot: nothing without rootwarden; with it, its reboot', () => inMac(async (mac) => {
  assert.equal(hostkit.emergencyReboot(), undefined);
  assert.deepEqual(mac.log(), []);
  signNode(mac);
  await startRootwarden(mac);
  assert.equal(hostkit.emergencyReboot(), undefined);
  await mac.until(() => mac.log('reboot').length === 1, { what: 'rootwarden\'s reboot' });
  assert.deepEqual(mac.log(), [{ api: 'reboot', howto: 0 }]);
}));
