import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import {
  existsSync, mkdirSync, readFileSync, readdirSync, rmdirSync, statSync, symlinkSync, unlinkSync,
  writeFileSync,
} from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { handleOf, listing, setUp } from './helpers.mjs';
import { folderHandle, sha256, upload } from './upload_helpers.mjs';

const { mac, fc, home } = setUp();
before(() => fc.start());
after(() => {
  fc.stop();
  mac.close();
});

const here = path.dirname(fileURLToPath(import.meta.url));
const f = () => {};
let nextId = 100;
// A fresh destination folder for each test: its path and handle.
async function freshDestination() {
  const name = `dest${nextId++}`;
  return { dir: path.join(home, name), handle: await folderHandle(fc, home, name) };
}
const tree = (dir) => readdirSync(dir, { recursive: true }).sort();

// Each upload function's own argument names, maxima and reading order; the first fault throws.
const RANGE = (name, max, v) => ({ name: 'RangeError', message: `${name} must be a whole number from 0 to ${max}, not ${v}` });
const downcast = (type) => ({ name: 'TypeError', message: `failed to downcast any to ${type}` });
const missing = { name: 'TypeError', message: 'not enough arguments' };
const ID = 4294967295, OFFSET = 9007199254740991;
const b = Buffer.alloc(40);
const ARGUMENT_FAULTS = [
  ['writeFileChunk transfer_id', () => fc.writeFileChunk(ID + 1, 0, 0, 0, b), RANGE('transfer_id', ID, ID + 1)],
  ['writeFileChunk request_id', () => fc.writeFileChunk(0, -1, 0, 0, b), RANGE('request_id', ID, -1)],
  ['writeFileChunk file_index', () => fc.writeFileChunk(0, 0, 0.5, 0, b), RANGE('file_index', ID, 0.5)],
  ['writeFileChunk offset', () => fc.writeFileChunk(0, 0, 0, OFFSET + 1, b), RANGE('offset', OFFSET, OFFSET + 1)],
  ['writeFileChunk numbers before data', () => fc.writeFileChunk(0, 0, 0, '0', 'x'), downcast('number')],
  ['writeFileChunk data', () => fc.writeFileChunk(0, 0, 0, 0, 'data'), downcast('Buffer')],
  ['writeFileChunk without data', () => fc.writeFileChunk(0, 0, 0, 0), missing],
  ['beginUpload id first', () => fc.beginUpload(1.5, 'x', 'y'), RANGE('request_id', ID, 1.5)],
  ['beginUpload handle before entries', () => fc.beginUpload(1, 'x', 'y'), downcast('Buffer')],
  ['beginUpload entries', () => fc.beginUpload(1, b, {}, f, f, f, f), downcast('Array')],
  ['beginUpload a callback', () => fc.beginUpload(1, b, [], f, f, null, f), downcast('function')],
  ['beginUpload without onComplete', () => fc.beginUpload(1, b, [], f, f, f), missing],
  ['checkUpload handle before entries', () => fc.checkUpload('x', 'y'), downcast('Buffer')],
  ['checkUpload without entries', () => fc.checkUpload(b), missing],
  ['keepUpload request_id', () => fc.keepUpload(-1), RANGE('request_id', ID, -1)],
  ['abortUpload request_id', () => fc.abortUpload(ID + 1), RANGE('request_id', ID, ID + 1)],
];

test('argument faults of the upload functions', async () => {
  for (const [name, call, expected] of ARGUMENT_FAULTS) assert.throws(call, expected, name);
  // The largest offset is taken: the chunk is refused only for its unknown upload.
  await assert.rejects(fc.writeFileChunk(ID, ID, ID, OFFSET, b), { kind: 'protocol', message: 'no such transfer' });
});

test('a group arrives: callbacks in order, the bytes, the modes and the times', async () => {
  const { dir, handle } = await freshDestination();
  const big = randomBytes(262145);
  const group = [
    { path: 'Docs', modified: 1600000000000 },
    { path: 'Docs/empty.txt', data: Buffer.alloc(0), modified: 1500000000123 },
    { path: 'docs/big.bin', data: big, modified: -1500.5, executable: true },
    { path: 'top.txt', data: Buffer.from('hello') },
  ];
  const { how, log } = await upload(fc, 7, handle, group);
  assert.equal(how, 'complete');
  assert.deepEqual(log, [
    ['accepted', 7],
    ['request', 7, 0, 2, 0, 262144],
    ['request', 7, 1, 2, 262144, 1],
    ['request', 7, 2, 3, 0, 5],
    ['taken', 0],
    ['taken', 1],
    ['complete', 7],
    ['taken', 2],
  ]);
  // docs/big.bin is made inside the folder entry as it is spelled.
  assert.deepEqual(tree(dir), ['Docs', 'Docs/big.bin', 'Docs/empty.txt', 'top.txt']);
  assert.deepEqual(readFileSync(path.join(dir, 'Docs/big.bin')), big);
  assert.equal(readFileSync(path.join(dir, 'top.txt'), 'utf8'), 'hello');
  assert.notEqual(statSync(path.join(dir, 'Docs/big.bin')).mode & 0o111, 0);
  assert.equal(statSync(path.join(dir, 'top.txt')).mode & 0o111, 0);
  const mtime = (p) => statSync(path.join(dir, p), { bigint: true }).mtimeNs;
  assert.equal(mtime('Docs/empty.txt'), 1500000000123000000n);
  // -1500.5 ms is 1.5 s before 1970: 2 s before, plus 500 ms.
  assert.equal(mtime('Docs/big.bin'), -1500000000n);
  assert.equal(mtime('Docs'), 1600000000000000000n);

  // The finished upload holds its id until it is kept.
  const again = await upload(fc, 7, handle, []);
  assert.deepEqual(again.log, [['rejected', 7, 'busy', 'a transfer with this id is already in progress']]);
  await assert.rejects(fc.writeFileChunk(7, 3, 3, 0, Buffer.from('x')), { kind: 'protocol', message: 'no such transfer' });
  fc.keepUpload(7);
  const other = await freshDestination();
  assert.deepEqual((await upload(fc, 7, other.handle, [])).log, [['accepted', 7], ['complete', 7]]);
  assert.deepEqual(tree(dir).length, 4, 'kept items stay');
});

test('the destination: missing, a file, a name already there, a group of folders and empty files', async () => {
  const gone = await freshDestination();
  rmdirSync(gone.dir);
  const one = [{ path: 'a', isDirectory: false, size: 1 }];
  assert.equal(await fc.checkUpload(gone.handle, one), undefined);
  assert.deepEqual((await upload(fc, 20, gone.handle, [{ path: 'a', data: Buffer.from('x') }])).log,
    [['rejected', 20, 'notFound', 'No such file or directory (os error 2)']]);

  const { dir, handle } = await freshDestination();
  writeFileSync(path.join(dir, 'file.txt'), 'x');
  symlinkSync('nowhere', path.join(dir, 'dangling'));
  const file = handleOf(await listing(fc, 21, handle), 'file.txt');
  await assert.rejects(fc.checkUpload(file, one), { kind: 'other', message: 'Not a directory (os error 20)' });
  assert.deepEqual((await upload(fc, 21, file, [])).log,
    [['rejected', 21, 'invalidPath', 'upload destination is not a folder']]);
  await assert.rejects(fc.checkUpload(handle, [{ path: 'dangling', isDirectory: true, size: 0 }]),
    { kind: 'destinationExists', message: '"dangling" already exists in the destination folder' });
  await assert.rejects(fc.checkUpload(handle, [{ path: 'Docs', isDirectory: true, size: 0 }, { path: 'docs', isDirectory: false, size: 0 }]),
    { kind: 'invalidPath', message: 'entry 1 ("docs") names the same place as an earlier entry' });

  const group = [{ path: 'A', modified: 1000 }, { path: 'A/B', modified: 2000 }, { path: 'A/B/e', data: Buffer.alloc(0) }];
  assert.deepEqual((await upload(fc, 22, handle, group)).log, [['accepted', 22], ['complete', 22]]);
  assert.equal(statSync(path.join(dir, 'A')).mtimeMs, 1000);
  assert.equal(statSync(path.join(dir, 'A/B')).mtimeMs, 2000);
  fc.keepUpload(22);
});

// Each fault ends the upload and removes everything it made.
const FAULTS = [
  { name: 'a wrong digest', answer: (r, d) => [{ offset: r.offset, bytes: d, digest: sha256(Buffer.from('other')) }],
    kind: 'sourceChanged', message: 'file 1 did not arrive as it was sent' },
  { name: 'a digest of 31 bytes', answer: (r, d) => [{ offset: r.offset, bytes: d, digest: sha256(d).subarray(1) }],
    kind: 'sourceChanged', message: 'file 1 did not arrive as it was sent' },
  { name: 'a digest given as a string', answer: (r, d) => [{ offset: r.offset, bytes: d, digest: sha256(d).toString('hex') }],
    kind: 'protocol', message: 'the last of a file arrived without its digest' },
  { name: 'a digest given as null', answer: (r, d) => [{ offset: r.offset, bytes: d, digest: null }],
    kind: 'protocol', message: 'the last of a file arrived without its digest' },
  { name: 'the second chunk at the first offset', answer: (r, d) => [{ offset: 0, bytes: d.subarray(0, 2) }, { offset: 0, bytes: d.subarray(2), digest: sha256(d) }],
    kind: 'protocol', message: 'data arrived for a different place than was asked for' },
  { name: 'too many bytes', answer: (r, d) => [{ offset: 0, bytes: Buffer.concat([d, d]), digest: sha256(d) }],
    kind: 'protocol', message: 'more data arrived than was asked for' },
  { name: 'a digest before the end', answer: (r, d) => [{ offset: 0, bytes: d.subarray(0, 2), digest: sha256(d) }],
    kind: 'protocol', message: 'a digest arrived before its file was complete' },
];

for (const fault of FAULTS) {
  test(`a fault while data arrives: ${fault.name}`, async () => {
    const { dir, handle } = await freshDestination();
    const id = nextId++;
    const group = [{ path: 'F' }, { path: 'F/data', data: Buffer.from('four') }];
    const { how, log } = await upload(fc, id, handle, group, { answer: fault.answer });
    assert.equal(how, 'failed');
    assert.deepEqual(log.at(-1), ['failed', 0, fault.kind, fault.message]);
    assert.deepEqual(tree(dir), []);
    await assert.rejects(fc.writeFileChunk(id, 0, 1, 0, Buffer.from('four'), sha256(Buffer.from('four'))),
      { kind: 'protocol', message: 'no such transfer' });
  });
}

// Replaces the file at `p` with one of the user's that has the same inode number (ext4 hands a
// freed one out again at once) and a later birth time; false when the file system did not oblige.
async function replaceKeepingTheInode(p, contents) {
  const before = statSync(p, { bigint: true });
  for (let attempt = 0; attempt < 50; attempt++) {
    unlinkSync(p);
    writeFileSync(p, contents);
    const now = statSync(p, { bigint: true });
    if (now.ino === before.ino && now.birthtimeNs !== before.birthtimeNs) return true;
    await new Promise((r) => setImmediate(r));
  }
  return false;
}

// The replacement is not the upload's to remove, and the message says so.
const leftAlone = (p) => `; 1 item(s) it created could not be removed: "${p}": it is no longer what this upload created, so it was left alone`;
const REPLACEMENTS = [
  { name: "the user's own file under the same inode number", replace: (p) => replaceKeepingTheInode(p, 'mine'),
    kind: 'accessDenied', message: (p) => `"${p}": the created file was replaced before its data arrived${leftAlone(p)}`, left: 'mine' },
  { name: 'a symbolic link', replace: (p) => (unlinkSync(p), symlinkSync('elsewhere', p), true),
    kind: 'other', message: (p) => `"${p}": Too many levels of symbolic links (os error 40)${leftAlone(p)}` },
];

for (const replacement of REPLACEMENTS) {
  test(`a created file replaced before its data arrives: ${replacement.name}`, async (t) => {
    const { dir, handle } = await freshDestination();
    const target = path.join(dir, 'f.txt');
    let replaced;
    // The chunk goes only once the replacement is in place.
    const { how, log } = await upload(fc, nextId++, handle, [{ path: 'f.txt', data: Buffer.from('theirs') }], {
      answer: async (r, d) => {
        replaced = await replacement.replace(target);
        return [{ offset: 0, bytes: d, digest: sha256(d) }];
      },
    });
    if (!replaced) return t.skip('the file system gave the replacement another inode number');
    assert.equal(how, 'failed');
    assert.deepEqual(log.at(-1), ['failed', 0, replacement.kind, replacement.message(target)]);
    if (replacement.left) assert.equal(readFileSync(target, 'utf8'), replacement.left);
    else assert.ok(existsSync(path.dirname(target)) && readdirSync(dir).includes('f.txt'), 'the link stays');
  });
}

test("abortUpload of a finished upload: what the user changed stays, the rest goes, newest first", async () => {
  const { dir, handle } = await freshDestination();
  const group = [{ path: 'Keep' }, { path: 'Keep/a', data: Buffer.from('a') }, { path: 'Gone' }, { path: 'Gone/b', data: Buffer.from('b') }];
  assert.equal((await upload(fc, 40, handle, group)).how, 'complete');
  writeFileSync(path.join(dir, 'Keep/added-by-user'), 'x');
  // The user's file stays whether or not it got the created file's inode number.
  await replaceKeepingTheInode(path.join(dir, 'Gone/b'), 'mine');
  fc.abortUpload(40);
  await mac.until(() => !existsSync(path.join(dir, 'Keep/a')), { what: 'the abort' });
  assert.deepEqual(tree(dir), ['Gone', 'Gone/b', 'Keep', 'Keep/added-by-user']);
  assert.equal(readFileSync(path.join(dir, 'Gone/b'), 'utf8'), 'mine');
  // The id is free again.
  assert.deepEqual((await upload(fc, 40, handle, [])).log, [['accepted', 40], ['complete', 40]]);
});

test('an immutable destination, as root', async (t) => {
  if (process.getuid() !== 0) return t.skip('needs root');
  const { dir, handle } = await freshDestination();
  if (spawnSync('chattr', ['+i', dir]).status !== 0) return t.skip('chattr +i is not available here');
  try {
    const { log } = await upload(fc, nextId++, handle, [{ path: 'x', data: Buffer.from('x') }]);
    assert.deepEqual(log, [['rejected', nextId - 1, 'accessDenied', 'Operation not permitted (os error 1)']]);
  } finally {
    execFileSync('chattr', ['-i', dir]);
  }
  assert.deepEqual(tree(dir), []);
});

test('a full volume: a small tmpfs in a private mount namespace', (t) => {
  const child = spawnSync('unshare', ['-Urm', process.execPath, path.join(here, 'upload_full_volume.mjs')],
    { encoding: 'utf8', env: process.env, timeout: 60000 });
  if (child.status === 99) return t.skip(child.stdout.trim());
  assert.equal(child.status, 0, child.stderr);
  const result = JSON.parse(child.stdout);
  assert.equal(result.how, 'failed');
  assert.equal(result.failure[2], 'insufficientSpace');
  assert.equal(result.failure[3], 'No space left on device (os error 28)');
  assert.deepEqual(result.left, []);
});

test('stop in the middle of an upload removes what it made', async () => {
  const { dir, handle } = await freshDestination();
  let asked = 0;
  const group = [{ path: 'Big' }, { path: 'Big/data', data: Buffer.alloc(1048576 * 2) }];
  // Answer the first request only; then stop while the rest is outstanding.
  const started = new Promise((resolve) => {
    upload(fc, nextId++, handle, group, { onRequest: () => ++asked === 1 && (setImmediate(resolve), true) });
  });
  await started;
  assert.deepEqual(tree(dir), ['Big', 'Big/data']);
  fc.stop();
  try {
    // Only the top level is looked at while the worker removes: a recursive read would meet a
    // folder that goes in the middle of it. The folder goes last, so an empty top means all gone.
    await mac.until(() => readdirSync(dir).length === 0, { what: 'the stopped upload to be removed' });
  } finally {
    fc.start();
  }
});
