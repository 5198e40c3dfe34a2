// The update installer service and install mode: a request of the application's own, for a
// package that pkgutil accepts and that carries the developer identity, is installed from a
// private copy by a copy of the daemon in install mode, which answers with the byte 0x00; every
// other request is dropped without an answer and without an installation.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, chownSync, existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { SimMac, program } from '../../sim/js/simmac.mjs';
import {
  copyProgram, dgram, fakeTool, fakeUpdateTools, runProgram, signExecutable, startRootwarden, toolLog,
  updateInstallerSocket, writePackage,
} from '../../sim/js/fakes.mjs';

const hex = (text) => Buffer.from(text).toString('hex');
const request = (pkgPath) => JSON.stringify({ pkg_path: pkgPath });

async function installerMac() {
  const mac = new SimMac();
  mkdirSync(mac.at('private/var/run'), { recursive: true });
  // A stale file at the path is replaced by the service's socket.
  writeFileSync(mac.at(updateInstallerSocket), 'stale');
  signExecutable(mac, program('zolsim'));
  fakeUpdateTools(mac);
  mkdirSync(mac.at('Users/u'), { recursive: true });
  try {
    mac.daemon = await startRootwarden(mac);
  } catch (e) {
    mac.close();
    throw e;
  }
  return mac;
}

const stagingFolders = (mac) =>
  readdirSync(mac.at('private/var/run')).filter((n) => n.startsWith('com.orvenworks.zol.update-installer.') && !n.endsWith('.sock'));

// Another user, with a home of its own in the simulated Mac.
const nobody = 65534;
function nobodyHome(mac) {
  chmodSync(mac.root, 0o755);
  const home = mac.at('Users/nobody');
  mkdirSync(home, { recursive: true });
  chownSync(home, nobody, nobody);
  return home;
}

// Sends `data` (hex) from a socket bound at `from` and resolves to the reply printed, '' for none.
// With `asNobody` the sender runs as that user.
let senders = 0;
async function ask(mac, data, { from = mac.at(`Users/u/r${++senders}.sock`), wait = 4000, sender = program('zolsim'), cwd, asNobody = false } = {}) {
  const args = ['dgram', 'send', '--wait', String(wait)];
  if (from !== null) args.push('--from', from);
  args.push(mac.at(updateInstallerSocket), data);
  const child = asNobody
    ? mac.spawn('setpriv', [`--reuid=${nobody}`, `--regid=${nobody}`, '--clear-groups', sender, ...args], { cwd })
    : mac.spawn(sender, args, { cwd });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  const code = await new Promise((r) => child.once('close', r));
  assert.equal(code, 0);
  return out.trim();
}

test('update installer: a good request is installed from a private copy and answered once', async () => {
  const mac = await installerMac();
  try {
    const pkg = writePackage(mac, 'Users/u/Downloads/Zol "new" \\ ü.pkg', 'package v2');
    const reply = mac.at('Users/u/reply.sock');
    assert.equal(await ask(mac, hex(request(pkg.file)), { from: reply }), '00');

    const [line] = toolLog(mac, 'installer');
    const [a1, copy, a3, a4, digest, parent, ppid, group, ignored] = line.split('|');
    assert.deepEqual([a1, a3, a4], ['-pkg', '-target', '/']);
    assert.ok(copy.startsWith(mac.at('private/var/run/com.orvenworks.zol.update-installer.')), copy);
    assert.equal(digest, pkg.digest);
    assert.equal(parent, `${program('rootwarden')} patchporter ${copy} ${reply} `);
    assert.equal(group, ppid, 'install mode runs in a process group of its own');
    assert.equal(BigInt(`0x${ignored}`) & (1n << 12n), 0n, 'the installer gets SIGPIPE at its default');
    assert.deepEqual(toolLog(mac, 'pkgutil'), [`--check-signature ${copy}`]);
    // The copy goes once install mode has ended.
    await mac.until(() => stagingFolders(mac).length === 0, { what: 'the package copy to be removed' });
    assert.ok(existsSync(pkg.file), 'the user\'s package is left as it was');
  } finally {
    mac.close();
  }
});

test('update installer: the request forms that readers accept', async () => {
  const mac = await installerMac();
  try {
    const pkg = writePackage(mac, 'Users/u/a.pkg', 'package a');
    const forms = [
      ['array form', JSON.stringify([pkg.file])],
      ['unknown member', JSON.stringify({ channel: 'beta', pkg_path: pkg.file })],
      ['whitespace', ` {\n "pkg_path" : ${JSON.stringify(pkg.file)} }\t`],
    ];
    for (const [name, text] of forms) assert.equal(await ask(mac, hex(text)), '00', name);
    assert.equal(toolLog(mac, 'installer').length, forms.length);
  } finally {
    mac.close();
  }
});

test('update installer: every refusal is silent and starts no installation', async () => {
  const mac = await installerMac();
  try {
    const good = writePackage(mac, 'Users/u/good.pkg', 'package good');
    const rejected = writePackage(mac, 'Users/u/rejected.pkg', 'REJECT me');
    const unsigned = writePackage(mac, 'Users/u/unsigned.pkg', 'package unsigned', null);
    const otherTeam = writePackage(mac, 'Users/u/other.pkg', 'package other', 'Z9Z9Z9Z9Z9');
    execFileSync('mkfifo', [mac.at('Users/u/fifo.pkg')]);
    const foreign = copyProgram(mac, 'zolsim', 'elsewhere/zolsim');
    const goodRequest = request(good.file);
    const refusals = [
      ['a foreign sender', hex(goodRequest), { sender: foreign }],
      ['not JSON', hex('not json')],
      ['pkg_path twice', hex(`{"pkg_path":${JSON.stringify(good.file)},"pkg_path":${JSON.stringify(good.file)}}`)],
      ['no pkg_path', hex('{"path":"x"}')],
      ['a number for pkg_path', hex('{"pkg_path":7}')],
      ['more than 1024 bytes, of which the first 1024 decode', hex(goodRequest + ' '.repeat(1100 - goodRequest.length))],
      ['a NUL byte in the path', hex(request(`${good.file}\u0000.x`))],
      ['an unbound sender', hex(goodRequest), { from: null }],
      ['an abstract sender', hex(goodRequest), { from: `@zol-test-${process.pid}` }],
      ['a sender bound at a relative path', hex(goodRequest), { from: 'relative.sock', cwd: mac.at('Users/u') }],
      ['a package pkgutil rejects', hex(request(rejected.file))],
      ['a package without the developer identity', hex(request(unsigned.file))],
      ['a package of another developer', hex(request(otherTeam.file))],
      ['a folder', hex(request(mac.at('Users/u')))],
      ['a FIFO', hex(request(mac.at('Users/u/fifo.pkg')))],
      ['a missing file', hex(request(mac.at('Users/u/missing.pkg')))],
    ];
    // Every sender stays alive past its check, so each is refused for its request alone.
    const replies = await Promise.all(refusals.map(([, data, options]) => ask(mac, data, { wait: 3000, ...options })));
    refusals.forEach(([name], i) => assert.equal(replies[i], '', `${name}: no reply`));
    // Requests are served one at a time: once this one is answered, every refusal has been seen.
    assert.equal(await ask(mac, hex(goodRequest)), '00');
    await mac.until(() => stagingFolders(mac).length === 0, { what: 'every install mode to end' });
    assert.equal(toolLog(mac, 'installer').length, 1, toolLog(mac, 'installer').join('\n'));
    // Only the packages that passed every earlier check reached pkgutil.
    assert.equal(toolLog(mac, 'pkgutil').length, 4);
  } finally {
    mac.close();
  }
});

test('update installer: a sender that runs a signed program after sending is refused', async () => {
  const mac = await installerMac();
  try {
    const pkg = writePackage(mac, 'Users/u/queued.pkg', 'package queued');
    const unsigned = copyProgram(mac, 'zolsim', 'elsewhere/zolsim');
    // Stopped, the daemon comes to the requests only once their sender runs the signed program,
    // which then stays alive while it is looked at.
    mac.daemon.kill('SIGSTOP');
    const signedRuns = mac.at('Users/u/signed-runs.sock');
    const sender = mac.spawn(unsigned, ['dgram', 'send', '--count', '3', '--from', mac.at('Users/u/queued.sock'),
      mac.at(updateInstallerSocket), hex(request(pkg.file)),
      '--then', program('zolsim'), 'dgram', 'recv', '--wait', '8000', signedRuns]);
    await mac.until(() => existsSync(signedRuns), { what: 'the sender to run the signed program' });
    mac.daemon.kill('SIGCONT');
    // Requests are served one at a time: once this one is answered, the queued ones have been seen.
    assert.equal(await ask(mac, hex(request(pkg.file))), '00', 'a signed sender is still answered');
    assert.equal(sender.exitCode, null, 'the sender still ran the signed program when it was checked');
    await mac.until(() => stagingFolders(mac).length === 0, { what: 'every install mode to end' });
    assert.equal(toolLog(mac, 'installer').length, 1, toolLog(mac, 'installer').join('\n'));
  } finally {
    mac.close();
  }
});

test('install mode: the reply reaches only the socket that asked', async () => {
  const mac = await installerMac();
  try {
    const home = nobodyHome(mac);
    // The installer does what a process of the requester may do while it runs: the package names
    // the change of the requester's folders (a line "SWAP command").
    fakeTool(mac, '/usr/sbin/installer', 'cmd=$(sed -n "s/^SWAP //p" "$2")\n[ -z "$cmd" ] || sh -c "$cmd"\nexit 0');
    const swaps = {
      none: () => '',
      socket: (box, elsewhere) => `rm ${box}/r.sock && ln -s ${elsewhere}/r.sock ${box}/r.sock`,
      folder: (box, elsewhere) => `mv ${box} ${box}.moved && ln -s ${elsewhere} ${box}`,
    };
    const cases = [
      { name: 'an honest requester', swap: 'none', asNobody: false, reply: '00' },
      { name: 'an honest requester of another user', swap: 'none', asNobody: true, reply: '00' },
      { name: 'the socket swapped for a link to another socket', swap: 'socket', asNobody: false, reply: '' },
      { name: 'the socket of another user swapped for a link', swap: 'socket', asNobody: true, reply: '' },
      { name: 'a folder above swapped for a link to a folder with a socket of root', swap: 'folder', asNobody: true, reply: '' },
    ];
    const runs = cases.map(async ({ name, swap, asNobody }, i) => {
      const box = asNobody ? `${home}/box${i}` : mac.at(`Users/u/box${i}`);
      mkdirSync(box);
      if (asNobody) chownSync(box, nobody, nobody);
      // Another socket, of root and open to everyone as the daemon's own sockets are.
      const elsewhere = mac.at(`elsewhere${i}`);
      mkdirSync(elsewhere);
      const other = dgram(mac, 'recv', '--wait', '20000', `${elsewhere}/r.sock`);
      await mac.until(() => existsSync(`${elsewhere}/r.sock`), { what: 'the other socket' });
      chmodSync(`${elsewhere}/r.sock`, 0o777);
      const pkg = writePackage(mac, `Users/u/swap${i}.pkg`, `package ${i}\nSWAP ${swaps[swap](box, elsewhere)}\n`);
      const reply = await ask(mac, hex(request(pkg.file)), { from: `${box}/r.sock`, asNobody });
      return { name, reply, elsewhere, other };
    });
    const results = await Promise.all(runs);
    await mac.until(() => stagingFolders(mac).length === 0, { what: 'every install mode to end' });
    const seen = [];
    for (const { name, reply, elsewhere, other } of results) {
      // Whatever came to the other socket came before this.
      await dgram(mac, 'send', `${elsewhere}/r.sock`, 'ff');
      seen.push({ name, reply, other: JSON.parse((await other).stdout).data });
    }
    // The other socket receives nothing but the test's own datagram.
    assert.deepEqual(seen, cases.map(({ name, reply }) => ({ name, reply, other: 'ff' })));
  } finally {
    mac.close();
  }
});

test('update installer: a failing installer leaves the requester without an answer', async () => {
  const mac = await installerMac();
  try {
    const pkg = writePackage(mac, 'Users/u/fail.pkg', 'FAIL to install');
    const from = mac.at('Users/u/fail.sock');
    const answer = ask(mac, hex(request(pkg.file)), { from, wait: 20000 });
    await mac.until(() => toolLog(mac, 'installer').length === 1, { what: 'the installer to run' });
    // The copy goes once install mode has ended: whatever it sent lies ahead of this datagram.
    await mac.until(() => stagingFolders(mac).length === 0, { what: 'the package copy to be removed' });
    await dgram(mac, 'send', from, 'ff');
    assert.equal(await answer, 'ff', 'no answer came before the test\'s own datagram');
    assert.equal(toolLog(mac, 'installer').length, 1);
  } finally {
    mac.close();
  }
});

test('update installer: two good requests install side by side', async () => {
  const mac = await installerMac();
  try {
    const first = writePackage(mac, 'Users/u/one.pkg', 'WAIT one');
    const second = writePackage(mac, 'Users/u/two.pkg', 'WAIT two');
    const answers = [first, second].map((p) => ask(mac, hex(request(p.file)), { wait: 20000 }));
    const started = () => readdirSync(mac.root).filter((n) => n.startsWith('started.')).length;
    await mac.until(() => started() === 2, { timeout: 10000, what: 'both installers to run at once' });
    writeFileSync(mac.at('release'), '');
    assert.deepEqual(await Promise.all(answers), ['00', '00']);
    const digests = toolLog(mac, 'installer').map((l) => l.split('|')[4]).sort();
    assert.deepEqual(digests, [first.digest, second.digest].sort());
  } finally {
    mac.close();
  }
});

test('install mode: run directly, it answers only after the installer succeeds', async () => {
  const mac = new SimMac();
  try {
    fakeUpdateTools(mac);
    const good = writePackage(mac, 'Users/u/good.pkg', 'package good', null);
    const failing = writePackage(mac, 'Users/u/fail.pkg', 'FAIL to install', null);
    const cases = [
      { name: 'no package or reply path', args: [], status: 1, installs: 0 },
      { name: 'no reply path', args: [good.file], status: 1, installs: 0 },
      { name: 'an installer that fails', args: [failing.file, 'REPLY'], status: 1, installs: 1, reply: null },
      { name: 'an installer that succeeds', args: [good.file, 'REPLY'], status: 0, installs: 1, reply: '00' },
      { name: 'a reply path too long for a socket', args: [good.file, `/${'x'.repeat(200)}`], status: 0, installs: 1 },
      // The update installer names the requester in the environment; the socket must be its own.
      { name: 'a requester that owns no such socket', args: [good.file, 'REPLY'], requester: '65534:65534', status: 0, installs: 1, reply: null },
      { name: 'a requester that does not read as UID:GID', args: [good.file, 'REPLY'], requester: '0:', status: 1, installs: 0 },
    ];
    for (const [i, { name, args, requester, status, installs, reply }] of cases.entries()) {
      const replyPath = mac.at(`Users/u/reply${i}.sock`);
      let receiver;
      if (reply !== undefined) {
        receiver = dgram(mac, 'recv', '--wait', '20000', replyPath);
        await mac.until(() => existsSync(replyPath), { what: 'the reply socket' });
      }
      const before = toolLog(mac, 'installer').length;
      const env = requester === undefined ? mac.env : { ...mac.env, ROOTWARDEN_REQUESTER: requester };
      const run = await runProgram(mac, program('rootwarden'), ['patchporter', ...args.map((a) => (a === 'REPLY' ? replyPath : a))], { env });
      assert.equal(run.code, status, name);
      assert.equal(toolLog(mac, 'installer').length - before, installs, name);
      if (receiver) {
        // Install mode has ended: whatever it sent lies ahead of this datagram, which the receiver
        // takes when nothing came.
        await dgram(mac, 'send', replyPath, 'ff');
        const got = JSON.parse((await receiver).stdout);
        assert.equal(got.data === 'ff' ? null : got.data, reply, name);
        if (reply) assert.equal(got.from, null, 'the answer comes from an unbound socket');
      }
    }
  } finally {
    mac.close();
  }
});
