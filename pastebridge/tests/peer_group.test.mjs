// A peer's file group written here: setFileGroup and writeFileGroup, the chunk protocol with its
// one-shot done, progress and finished, names that would leave the folder, cancelling, and the
// temporary folders that stop removes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, readlinkSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { setUp, copy, shown, makeDescriptor, peerServing, written, settled } from './helpers.mjs';
import { buildDir } from '../../sim/js/simmac.mjs';

const tempRoot = (mac) => mac.at('private/var/folders/zz/T');

// A started add-on whose temporary folders go to the simulated Mac's per-user directory, with the
// file mode mask at 022 until it is closed.
function started() {
  const ctx = setUp();
  delete process.env.TMPDIR;
  const mask = process.umask(0o022);
  const close = ctx.close;
  ctx.close = () => {
    close();
    process.umask(mask);
  };
  ctx.start();
  return ctx;
}

// The folders and files under `folder`: name to 'folder' or the file's text, with modes.
function tree(folder) {
  const out = {};
  const walk = (dir, prefix) => {
    for (const name of readdirSync(dir).sort()) {
      const p = path.join(dir, name);
      const s = statSync(p);
      const mode = (s.mode & 0o777).toString(8);
      if (s.isDirectory()) {
        out[prefix + name] = `folder ${mode}`;
        walk(p, `${prefix}${name}/`);
      } else out[prefix + name] = `${readFileSync(p, 'utf8').length} bytes ${mode}`;
    }
  };
  walk(folder, '');
  return out;
}

test('a peer group is written with progress, the modes before the mask, and finished', async () => {
  const ctx = started();
  const mask = process.umask(0o027);
  try {
    const big = Buffer.alloc(100000, 'b');
    const files = { 1: Buffer.from('hello'), 2: big, 4: Buffer.alloc(0) };
    const peer = peerServing(files);
    ctx.pb.setFileGroup(makeDescriptor([
      { name: 'Docs', folder: true },
      { name: 'Docs\\a.txt', size: 5 },
      { name: 'Docs\\big.bin', size: 100000 },
      { name: 'Docs\\Sub\\', folder: true },
      { name: 'Docs\\Sub\\empty', size: 0 },
    ]), peer.requestChunk);
    const events = await written(ctx.pb);
    assert.deepEqual(peer.requests, [[1, 0], [2, 0], [2, 65536], [4, 0]]);
    const finished = events.at(-1);
    assert.deepEqual(events.slice(0, -1), [{ type: 'progress', progress: (5 + 65536) / 100005 }]);
    assert.deepEqual(Object.keys(finished), ['type', 'path']);
    assert.equal(path.basename(finished.path), 'ZOL File Transfer');
    assert.equal(path.dirname(path.dirname(finished.path)), tempRoot(ctx.mac));
    assert.deepEqual(tree(finished.path), {
      Docs: 'folder 750',
      'Docs/Sub': 'folder 750',
      'Docs/Sub/empty': '0 bytes 640',
      'Docs/a.txt': '5 bytes 640',
      'Docs/big.bin': '100000 bytes 640',
    });
    assert.equal(statSync(finished.path).mode & 0o777, 0o750);
    // Each write is a copy of its own in a folder of its own.
    const again = await written(ctx.pb);
    assert.notEqual(again.at(-1).path, finished.path);
    ctx.pb.stop();
    assert.ok(!existsSync(path.dirname(finished.path)) && !existsSync(path.dirname(again.at(-1).path)));
  } finally {
    process.umask(mask);
    ctx.close();
  }
});

test('a group of no entries, or of folders only, is finished before writeFileGroup returns', async () => {
  const ctx = started();
  for (const [name, descriptor] of [
    ['count only', Buffer.alloc(4)],
    ['one zero record', makeDescriptor([])],
    ['folders', makeDescriptor([{ name: 'A', folder: true }, { name: 'A\\B', folder: true }])],
  ]) {
    ctx.pb.setFileGroup(descriptor, () => assert.fail('no chunk is requested'));
    const events = [];
    ctx.pb.writeFileGroup((e) => events.push(e));
    assert.ok(existsSync(path.join(tempRoot(ctx.mac))), name);
    await ctx.mac.until(() => events.length === 1, { what: `the finished event of ${name}` });
    assert.equal(events[0].type, 'finished', name);
    assert.deepEqual(readdirSync(events[0].path), name === 'folders' ? ['A'] : [], name);
  }
  ctx.close();
});

test('setFileGroup refuses a descriptor shorter than its count, and the state stays', async () => {
  const ctx = started();
  for (const short of [Buffer.alloc(3), Buffer.concat([Buffer.from([2, 0, 0, 0]), Buffer.alloc(592)])])
    assert.throws(() => ctx.pb.setFileGroup(short, () => {}), { name: 'Error', message: 'the file group descriptor is shorter than its count says' });
  assert.throws(() => ctx.pb.writeFileGroup(() => {}), { message: 'no active file group' });
  assert.throws(() => ctx.pb.setFileGroup(Buffer.alloc(4)), { name: 'TypeError', message: 'not enough arguments' });
  // The peer's group clears the pasteboard, and that clearing is not reported.
  ctx.pb.setFileGroup(Buffer.alloc(4), () => {});
  assert.deepEqual(shown(ctx.mac).items, []);
  assert.deepEqual(await settled(ctx.mac, ctx.events), []);
  assert.throws(() => ctx.pb.writeFileGroup(() => {}), { message: 'no active file group' }, 'after text');
  ctx.close();
});

const badNames = [
  { name: 'empty', entry: '' },
  { name: 'a lone separator', entry: '\\' },
  { name: 'absolute', entry: '\\etc\\x' },
  { name: 'a .. component', entry: 'A\\..\\..\\escaped' },
  { name: 'a last .. component', entry: 'A\\..' },
];

for (const c of badNames) {
  test(`a peer name that is ${c.name} ends the write with nothing outside the folder`, async () => {
    const ctx = started();
    const peer = peerServing({ 1: Buffer.from('x'), 2: Buffer.from('y') });
    ctx.pb.setFileGroup(makeDescriptor([{ name: 'A', folder: true }, { name: c.entry, size: 1 }, { name: 'after', size: 1 }]), peer.requestChunk);
    const events = [];
    ctx.pb.writeFileGroup((e) => events.push(e));
    assert.deepEqual(await settled(ctx.mac, ctx.events), []);
    assert.deepEqual([peer.requests, events], [[], []]);
    const [temp] = readdirSync(tempRoot(ctx.mac));
    assert.deepEqual(tree(path.join(tempRoot(ctx.mac), temp)), { 'ZOL File Transfer': 'folder 755', 'ZOL File Transfer/A': 'folder 755' });
    assert.deepEqual(readdirSync(tempRoot(ctx.mac)), [temp]);
    ctx.close();
  });
}

test('peer names are UTF-16: non-ASCII kept, an unpaired surrogate becomes U+FFFD', async () => {
  const ctx = started();
  const lone = String.fromCharCode(0xd800);
  const peer = peerServing({ 1: Buffer.from('ü'), 2: Buffer.from('?') });
  ctx.pb.setFileGroup(makeDescriptor([{ name: 'Übersicht 😀', folder: true }, { name: 'Übersicht 😀\\ä.txt', size: 2 }, { name: `x${lone}y`, size: 1 }]), peer.requestChunk);
  const finished = (await written(ctx.pb)).at(-1);
  assert.deepEqual(tree(finished.path), {
    'Übersicht 😀': 'folder 755',
    'Übersicht 😀/ä.txt': '1 bytes 644',
    'x\ufffdy': '1 bytes 644',
  });
  ctx.close();
});

test('done takes its first call only, and refuses more bytes than its Buffer holds', async () => {
  const ctx = started();
  const dones = [];
  ctx.pb.setFileGroup(makeDescriptor([{ name: 'f', size: 10 }, { name: 'g', size: 1 }]), (i, p, b, done) => dones.push({ i, b, done }));
  const events = [];
  ctx.pb.writeFileGroup((e) => events.push(e));
  await ctx.mac.until(() => dones.length === 1, { what: 'a chunk request' });
  assert.equal(dones[0].b.length, 65536);
  assert.ok(dones[0].b.every((x) => x === 0));
  dones[0].b.write('0123456789');
  assert.equal(dones[0].done(10), undefined);
  assert.throws(() => dones[0].done(10), { name: 'Error', message: 'already called' });
  await ctx.mac.until(() => dones.length === 2, { what: 'the second file\'s request' });
  assert.throws(() => dones[1].done(65537), { name: 'Error', message: 'byte count exceeds buffer length' });
  assert.throws(() => dones[1].done(0), { message: 'already called' });
  assert.deepEqual(await settled(ctx.mac, ctx.events), []);
  assert.deepEqual(events, []);
  assert.equal(dones.length, 2, 'the write has ended');
  ctx.close();
});

test('a chunk Buffer detached by JavaScript is read through its current length', async () => {
  const ctx = started();
  const dones = [];
  ctx.pb.setFileGroup(makeDescriptor([{ name: 'f', size: 5 }]), (i, p, b, done) => dones.push({ b, done }));
  const events = [];
  ctx.pb.writeFileGroup((e) => events.push(e));
  await ctx.mac.until(() => dones.length === 1, { what: 'a chunk request' });
  const { b, done } = dones[0];
  b.write('bytes');
  structuredClone(b.buffer, { transfer: [b.buffer] });
  assert.equal(b.length, 0);
  assert.throws(() => done(5), { message: 'byte count exceeds buffer length' });
  const [temp] = readdirSync(tempRoot(ctx.mac));
  assert.equal(readFileSync(path.join(tempRoot(ctx.mac), temp, 'ZOL File Transfer', 'f'), 'utf8'), '');
  ctx.close();
});

test('cancelling discards the chunk in flight: no write, no further request, no finished', async () => {
  const ctx = started();
  const dones = [];
  ctx.pb.setFileGroup(makeDescriptor([{ name: 'f', size: 70000 }, { name: 'g', size: 1 }]), (i, p, b, done) => dones.push({ b, done }));
  const events = [];
  const cancel = ctx.pb.writeFileGroup((e) => events.push(e));
  await ctx.mac.until(() => dones.length === 1, { what: 'a chunk request' });
  assert.equal(cancel(), undefined);
  dones[0].b.fill(1);
  assert.equal(dones[0].done(65536), undefined);
  assert.deepEqual(await settled(ctx.mac, ctx.events), []);
  assert.deepEqual([dones.length, events], [1, []]);
  const [temp] = readdirSync(tempRoot(ctx.mac));
  assert.equal(statSync(path.join(tempRoot(ctx.mac), temp, 'ZOL File Transfer', 'f')).size, 0);
  ctx.close();
});

test('a declared total of 0 with a full chunk gives a progress of infinity', async () => {
  const ctx = started();
  const peer = peerServing({ 0: Buffer.alloc(65536, 1) });
  ctx.pb.setFileGroup(makeDescriptor([{ name: 'f', size: 0 }]), peer.requestChunk);
  const events = await written(ctx.pb);
  assert.deepEqual(events.map((e) => e.type), ['progress', 'finished']);
  assert.equal(events[0].progress, Infinity);
  ctx.close();
});

test('the temporary directory follows TMPDIR: a relative one made absolute, an empty one unset', async () => {
  const ctx = started();
  const cwd = process.cwd();
  try {
    ctx.pb.setFileGroup(Buffer.alloc(4), () => {});
    mkdirSync(ctx.mac.at('work/tmp'), { recursive: true });
    process.chdir(ctx.mac.at('work'));
    process.env.TMPDIR = 'tmp';
    const relative = (await written(ctx.pb)).at(-1).path;
    assert.equal(path.dirname(path.dirname(relative)), ctx.mac.at('work/tmp'));
    process.env.TMPDIR = '';
    const empty = (await written(ctx.pb)).at(-1).path;
    assert.equal(path.dirname(path.dirname(empty)), tempRoot(ctx.mac));
    process.chdir('/');
    ctx.pb.stop(); // from another directory: the folder is still found
    assert.deepEqual(readdirSync(ctx.mac.at('work/tmp')), []);
    assert.deepEqual(readdirSync(tempRoot(ctx.mac)), []);
  } finally {
    process.chdir(cwd);
    delete process.env.TMPDIR;
    ctx.close();
  }
});

test('stop removes the temporary folders without following a link out of them', async () => {
  const ctx = started();
  ctx.pb.setFileGroup(makeDescriptor([{ name: 'A', folder: true }]), () => {});
  const base = (await written(ctx.pb)).at(-1).path;
  const outside = ctx.mac.writeFile('outside/keep', 'kept');
  symlinkSync(path.dirname(outside), path.join(base, 'A', 'link'));
  symlinkSync(outside, path.join(base, 'filelink'));
  ctx.pb.stop();
  assert.ok(!existsSync(path.dirname(base)));
  assert.equal(readFileSync(outside, 'utf8'), 'kept');
  ctx.close();
});

// A host of its own: what keeps it alive, and whether it ends by itself.
function host(mac, body) {
  const script = `
    const pb = require(${JSON.stringify(path.join(buildDir, 'addons', 'pastebridge.node'))});
    const { execFileSync } = require('node:child_process');
    const zolsim = (...a) => execFileSync(${JSON.stringify(path.join(buildDir, 'bin', 'zolsim'))}, a);
    ${body}`;
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['--expose-gc', '-e', script], { env: { ...mac.env, TMPDIR: '' }, stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    const timer = setTimeout(() => child.kill('SIGKILL'), 20000);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, out });
    });
  });
}

test('a host exits by itself after stop, with a chunk request left unanswered', async () => {
  const ctx = setUp();
  const result = await host(ctx.mac, `
    globalThis.kept = [];
    pb.start(() => {});
    zolsim('pb', 'copy', '--text', 'x');
    pb.setFileGroup(Buffer.from([1, 0, 0, 0, ...Buffer.alloc(592).fill(0).map((_, i) => (i === 72 ? 102 : 0))]),
      (i, p, b, done) => { kept.push(done); pb.stop(); console.log('stopped'); });
    pb.writeFileGroup(() => {});`);
  assert.deepEqual(result, { code: 0, signal: null, out: 'stopped\n' });
  ctx.close();
});

test('a done collected without being called ends the write and closes its file', async () => {
  const ctx = setUp();
  const result = await host(ctx.mac, `
    const { readdirSync, readlinkSync } = require('node:fs');
    const open = () => readdirSync('/proc/self/fd').map((fd) => { try { return readlinkSync('/proc/self/fd/' + fd); } catch { return ''; } }).filter((p) => p.endsWith('/f'));
    pb.start(() => {});
    const record = Buffer.alloc(592); record.write('f', 72, 'utf16le');
    pb.setFileGroup(Buffer.concat([Buffer.from([1, 0, 0, 0]), record]), () => {
      setImmediate(() => {
        const before = open().length;
        gc();
        setTimeout(() => { gc(); console.log(before, open().length); pb.stop(); }, 50);
      });
    });
    pb.writeFileGroup(() => {});`);
  assert.deepEqual(result, { code: 0, signal: null, out: '1 0\n' });
  ctx.close();
});

// Each step of the writer returns before the next folder is made, so a long run of folders takes
// no more stack than one.
test('a group of 20,000 folders in a row is written without a deep stack', async () => {
  const ctx = setUp();
  const result = await host(ctx.mac, `
    const n = 20000;
    const blob = Buffer.alloc(4 + 592 * n);
    blob.writeUInt32LE(n, 0);
    for (let i = 0; i < n; i++) { blob.writeUInt32LE(0x10, 4 + 592 * i + 36); blob.write('d' + i, 4 + 592 * i + 72, 'utf16le'); }
    pb.start(() => {});
    pb.setFileGroup(blob, () => {});
    pb.writeFileGroup((e) => { console.log(e.type, require('node:fs').readdirSync(e.path).length); pb.stop(); });`);
  assert.deepEqual(result, { code: 0, signal: null, out: 'finished 20000\n' });
  ctx.close();
});
