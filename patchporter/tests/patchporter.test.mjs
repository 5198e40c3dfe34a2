// patchporter, the update requester: the request it sends, where its reply socket lies, the
// relaunch after the reply, and a failure status with a description, no relaunch and no socket
// file left behind in every other case.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, statSync } from 'node:fs';
import { SimMac, program } from '../../sim/js/simmac.mjs';
import {
  copyProgram, fakeUpdateTools, runProgram, signExecutable, startRootwarden, toolLog,
  updateInstallerSocket, writePackage,
} from '../../sim/js/fakes.mjs';

const bundle = 'Applications/Zol.app';

function requesterMac({ openStatus = 0 } = {}) {
  const mac = new SimMac();
  mkdirSync(mac.at('private/var/run'), { recursive: true });
  mkdirSync(mac.at('tmp'), { recursive: true });
  mkdirSync(mac.at('Users/u'), { recursive: true });
  fakeUpdateTools(mac, { openStatus });
  mac.requester = copyProgram(mac, 'patchporter', `${bundle}/Contents/MacOS/patchporter`);
  return mac;
}

// A stand-in for the update installer socket that prints the request it receives.
async function fakeInstaller(mac, replyHex) {
  const args = ['dgram', 'recv', mac.at(updateInstallerSocket)];
  if (replyHex !== undefined) args.splice(2, 0, '--reply', replyHex);
  const child = mac.spawn(program('zolsim'), args);
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  const bound = () => statSync(mac.at(updateInstallerSocket), { throwIfNoEntry: false })?.isSocket();
  await mac.until(bound, { what: 'the fake installer socket' });
  return { received: () => (out.trim() ? JSON.parse(out.trim()) : null) };
}

function request(mac, args, { tmpdir = mac.at('tmp'), cwd } = {}) {
  const env = { ...mac.env };
  if (tmpdir === null) delete env.TMPDIR;
  else env.TMPDIR = tmpdir;
  return runProgram(mac, mac.requester, args, { env, cwd });
}

const leftIn = (dir) => readdirSync(dir);

test('patchporter: the exact request bytes, and the relaunch chosen by the second argument', async () => {
  const cases = [
    { args: ['--background'], open: `--args --startup` },
    { args: [], open: '' },
    { args: ['--other', '--background'], open: '' },
  ];
  for (const { args, open } of cases) {
    const mac = requesterMac();
    try {
      const pkg = mac.at('Users/u/Zöl "beta" \\ 更新\t.pkg');
      const installer = await fakeInstaller(mac, '00');
      const run = await request(mac, [pkg, ...args]);
      assert.equal(run.code, 0, run.stderr);
      const { data, from } = installer.received();
      const expected = `{"pkg_path":"${mac.at('Users/u/')}Zöl \\"beta\\" \\\\ 更新\\t.pkg"}`;
      assert.equal(Buffer.from(data, 'hex').toString(), expected);
      assert.equal(data, Buffer.from(expected).toString('hex'));
      assert.match(from, new RegExp(`^${mac.at('tmp')}/\\.tmp[A-Za-z0-9]{6}$`));
      assert.deepEqual(toolLog(mac, 'open'), [`${mac.at(bundle)}${open ? ` ${open}` : ''}`]);
      assert.deepEqual(leftIn(mac.at('tmp')), []);
    } finally {
      mac.close();
    }
  }
});

test('patchporter: a reply of any content counts, in the temporary directory however it is given', async () => {
  const cases = [
    { name: 'TMPDIR', options: {}, dir: (mac) => mac.at('tmp') },
    { name: 'a relative TMPDIR', options: { tmpdir: 't' }, cwd: 'Users/u', dir: (mac) => mac.at('Users/u/t') },
    { name: 'no TMPDIR', options: { tmpdir: null }, dir: (mac) => mac.at('private/var/folders/zz/T') },
  ];
  for (const { name, options, cwd, dir } of cases) {
    const mac = requesterMac();
    try {
      mkdirSync(mac.at('Users/u/t'), { recursive: true });
      const installer = await fakeInstaller(mac, 'ff07');
      const run = await request(mac, ['/p.pkg'], { ...options, cwd: cwd && mac.at(cwd) });
      assert.equal(run.code, 0, `${name}: ${run.stderr}`);
      assert.match(installer.received().from, new RegExp(`^${dir(mac)}/\\.tmp[A-Za-z0-9]{6}$`), name);
      assert.deepEqual(leftIn(dir(mac)), [], name);
      assert.equal(toolLog(mac, 'open').length, 1);
    } finally {
      mac.close();
    }
  }
});

test('patchporter: every failure gives status 1, a description, no relaunch and no socket file', async () => {
  const cases = [
    { name: 'no package path', args: [] },
    { name: 'no update installer listening', args: ['/p.pkg'] },
    { name: 'a package path that is not UTF-8', args: null },
    { name: 'open failing', args: ['/p.pkg'], reply: '00', openStatus: 3 },
    { name: 'a signal while waiting', args: ['/p.pkg'], reply: null },
  ];
  for (const { name, args, reply, openStatus } of cases) {
    const mac = requesterMac({ openStatus });
    try {
      let installer;
      if (reply !== undefined) installer = await fakeInstaller(mac, reply ?? undefined);
      let run;
      if (args === null) {
        // Node cannot pass bytes that are not UTF-8 as an argument; the shell can.
        run = await runProgram(mac, '/bin/sh', ['-c', 'exec "$0" "$(printf "/p\\377.pkg")"', mac.requester],
          { env: { ...mac.env, TMPDIR: mac.at('tmp') } });
      } else if (reply === null) {
        const pending = request(mac, args);
        await mac.until(() => installer.received() !== null, { what: 'the request to arrive' });
        assert.equal(leftIn(mac.at('tmp')).length, 1, 'the reply socket exists while waiting');
        mac.children.at(-1).kill('SIGTERM');
        run = await pending;
      } else {
        run = await request(mac, args);
      }
      assert.equal(run.code, 1, name);
      assert.match(run.stderr, /^patchporter: .+/, name);
      assert.deepEqual(toolLog(mac, 'open'), openStatus ? [mac.at(bundle)] : [], name);
      assert.deepEqual(leftIn(mac.at('tmp')), [], name);
    } finally {
      mac.close();
    }
  }
});

test('patchporter: every signal that would end it while it waits removes the socket file first', async () => {
  // [signal, how it ends]: a signal that can be held back ends the wait as a failure with status 1;
  // a fault ends the process by that signal, after the file is gone. 34 and 64 are the first and
  // last real-time signals a program may use; 32 and 33, which the C library keeps for itself,
  // end a process all the same.
  const stopped = { code: 1, signal: null };
  const fault = (signal) => [signal, { code: null, signal }];
  const cases = [
    ['SIGHUP', stopped], ['SIGINT', stopped], ['SIGQUIT', stopped], ['SIGTERM', stopped],
    ['SIGUSR1', stopped], ['SIGUSR2', stopped], ['SIGALRM', stopped], ['SIGVTALRM', stopped],
    ['SIGPROF', stopped], ['SIGXCPU', stopped], ['SIGXFSZ', stopped], ['SIGPOLL', stopped],
    ['SIGPWR', stopped], ['SIGSTKFLT', stopped], ['SIGABRT', stopped], [34, stopped], [64, stopped],
    [32, stopped], [33, stopped],
    fault('SIGSEGV'), fault('SIGBUS'), fault('SIGFPE'), fault('SIGILL'), fault('SIGTRAP'), fault('SIGSYS'),
  ];
  for (const [sig, ends] of cases) {
    const mac = requesterMac();
    try {
      const installer = await fakeInstaller(mac);
      const pending = request(mac, ['/p.pkg']);
      await mac.until(() => installer.received() !== null, { what: 'the request to arrive' });
      // Node names no real-time signal; kill(1) sends any.
      execFileSync('kill', [`-${typeof sig === 'number' ? sig : sig.slice(3)}`, String(mac.children.at(-1).pid)]);
      const run = await pending;
      assert.deepEqual({ code: run.code, signal: run.signal }, ends, `${sig}: ${run.stderr}`);
      if (ends.code === 1) assert.match(run.stderr, /^patchporter: stopped by a signal/, String(sig));
      assert.deepEqual(leftIn(mac.at('tmp')), [], String(sig));
      assert.deepEqual(toolLog(mac, 'open'), [], String(sig));
    } finally {
      mac.close();
    }
  }
});

test('patchporter with rootwarden: a signed package is installed and the application relaunched', async () => {
  const mac = requesterMac();
  try {
    signExecutable(mac, mac.requester);
    const pkg = writePackage(mac, 'Users/u/Downloads/Zol 2.pkg', 'package v2');
    await startRootwarden(mac);
    const run = await request(mac, [pkg.file, '--background']);
    assert.equal(run.code, 0, run.stderr);
    const lines = toolLog(mac, 'installer');
    assert.equal(lines.length, 1);
    assert.equal(lines[0].split('|')[4], pkg.digest);
    assert.deepEqual(toolLog(mac, 'open'), [`${mac.at(bundle)} --args --startup`]);
    assert.deepEqual(leftIn(mac.at('tmp')), []);
  } finally {
    mac.close();
  }
});

// A socket at the update installer's path that never reads, its queue already full: the kernel
// holds a sender there until room comes, and room never comes.
async function fullInstaller(mac) {
  const script = `
    use Socket;
    my $p = $ARGV[0]; unlink $p;
    socket(S, AF_UNIX, SOCK_DGRAM, 0) or die; bind(S, pack_sockaddr_un($p)) or die "bind: $!";
    socket(T, AF_UNIX, SOCK_DGRAM, 0) or die;
    1 while defined send(T, "x", MSG_DONTWAIT, pack_sockaddr_un($p));
    $| = 1; print "full\\n"; sleep 60;`;
  const child = mac.spawn('/usr/bin/perl', ['-e', script, mac.at(updateInstallerSocket)]);
  await new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => String(d).includes('full') && resolve());
    child.once('exit', (code) => reject(new Error(`the full installer ended with ${code}`)));
  });
}

test('patchporter: an update installer without room for the request is a failure, not a hang', async () => {
  const mac = requesterMac();
  try {
    await fullInstaller(mac);
    const pending = request(mac, ['/p.pkg']);
    // Well past the send's own bound, yet far short of the bound on the wait for the reply.
    const stuck = setTimeout(() => mac.children.at(-1).kill('SIGKILL'), 30000);
    const run = await pending;
    clearTimeout(stuck);
    assert.equal(run.signal, null, 'patchporter ended on its own');
    assert.equal(run.code, 1);
    assert.match(run.stderr, /^patchporter: cannot send the request/);
    assert.deepEqual(toolLog(mac, 'open'), []);
    assert.deepEqual(leftIn(mac.at('tmp')), []);
  } finally {
    mac.close();
  }
});
