import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setUp, threads } from './helpers.mjs';

const { mac, fc } = setUp();
process.on('exit', () => mac.close());

const NAMES = [
  'start', 'stop', 'listDirectory', 'cancelListDirectory', 'buildTransferGroup',
  'cancelBuildTransferGroup', 'describeFolder', 'checkUpload', 'beginUpload', 'writeFileChunk',
  'keepUpload', 'checkNewName', 'renameItem', 'deleteItems', 'abortUpload', 'beginSend',
  'sendRequest', 'sendRoom', 'abortSend',
];

const f = () => {};
const b = () => Buffer.alloc(40);
const entries = [{ path: 'a', isDirectory: false, size: 1 }];
// Well-formed arguments of every function but start, stop and checkNewName.
const CALLS = {
  listDirectory: [1, null, f, f],
  cancelListDirectory: [1],
  buildTransferGroup: [1, [b()], 'posix', f, f],
  cancelBuildTransferGroup: [1],
  describeFolder: [b()],
  checkUpload: [b(), entries],
  beginUpload: [1, b(), entries, f, f, f, f],
  writeFileChunk: [1, 2, 3, 4, b()],
  keepUpload: [1],
  renameItem: [b(), 'new'],
  deleteItems: [[b()]],
  abortUpload: [1],
  beginSend: [1, entries, [b()], f, f],
  sendRequest: [1, 2, 3, 4, 5],
  sendRoom: [1],
  abortSend: [1],
};
const THROWS = ['listDirectory', 'buildTransferGroup', 'beginUpload', 'beginSend', 'sendRequest'];
const REJECTS = ['describeFolder', 'checkUpload', 'writeFileChunk', 'renameItem', 'deleteItems'];
const NOTHING = ['cancelListDirectory', 'cancelBuildTransferGroup', 'keepUpload', 'abortUpload', 'sendRoom', 'abortSend'];

async function rejectsLater(promise, message) {
  let settled = false;
  promise.then(() => (settled = true), () => (settled = true));
  await Promise.resolve();
  assert.equal(settled, false, 'settled in the same turn');
  await assert.rejects(promise, (e) => e instanceof Error && e.message === message && !('kind' in e));
}

test('the nineteen functions in their order', () => {
  assert.deepEqual(Object.keys(fc), NAMES);
});

test('before start: each function answers as the table says', async () => {
  assert.equal(fc.stop(), undefined);
  for (const name of THROWS)
    assert.throws(() => fc[name](...CALLS[name]), (e) => e.constructor === Error && e.message === 'not running' && !('kind' in e), name);
  for (const name of REJECTS) await rejectsLater(fc[name](...CALLS[name]), 'not running');
  for (const name of NOTHING) assert.equal(fc[name](...CALLS[name]), undefined, name);
  assert.equal(fc.checkNewName('ok.txt'), undefined);
});

const RANGE = (name, max, v) => `${name} must be a whole number from 0 to ${max}, not ${v}`;

test('whole-number arguments: accepted and refused values, also before start', () => {
  const id = 4294967295, offset = 9007199254740991;
  for (const v of [0, -0, id]) assert.equal(fc.keepUpload(v), undefined);
  const refused = [[4294967296, '4294967296'], [-1, '-1'], [0.5, '0.5'], [NaN, 'NaN'],
    [Infinity, 'inf'], [-Infinity, '-inf'], [1.5, '1.5'], [1e21, '1000000000000000000000'],
    [1e23, '100000000000000000000000'], [2 ** 60, '1152921504606847000']];
  for (const [v, text] of refused) {
    assert.throws(() => fc.cancelListDirectory(v), { name: 'RangeError', message: RANGE('request_id', id, text) });
    assert.throws(() => fc.cancelBuildTransferGroup(v), { name: 'RangeError', message: RANGE('build_id', id, text) });
    assert.throws(() => fc.sendRoom(v), { name: 'RangeError', message: RANGE('transfer_id', id, text) });
  }
  assert.throws(() => fc.sendRequest(1, 2, 3, 9007199254740992, 1), { name: 'RangeError', message: RANGE('offset', offset, '9007199254740992') });
  assert.throws(() => fc.sendRequest(1, 2, 3, offset, -1), { name: 'RangeError', message: RANGE('length', offset, '-1') });
  assert.throws(() => fc.sendRequest(1, 2, 4294967296, 0, 1), { name: 'RangeError', message: RANGE('file_index', id, '4294967296') });
  assert.throws(() => fc.writeFileChunk(1, 0.25, 0, 0, b()), { name: 'RangeError', message: RANGE('request_id', id, '0.25') });
  assert.throws(() => fc.listDirectory(1.5, null, f, f), { name: 'RangeError', message: RANGE('request_id', id, '1.5') });
  assert.throws(() => fc.sendRequest(1, 2, 3, offset, offset + 1), { name: 'RangeError', message: RANGE('length', offset, '9007199254740992') });
});

test('argument faults come before the state check', async () => {
  const downcast = (type) => ({ name: 'TypeError', message: `failed to downcast any to ${type}` });
  const missing = { name: 'TypeError', message: 'not enough arguments' };
  assert.throws(() => fc.keepUpload(), missing);
  assert.throws(() => fc.keepUpload('1'), downcast('number'));
  assert.throws(() => fc.listDirectory(1), missing);
  assert.throws(() => fc.listDirectory(1, undefined, f, f), downcast('Buffer'));
  assert.throws(() => fc.listDirectory(1, null, f, 'x'), downcast('function'));
  assert.throws(() => fc.describeFolder('not a buffer'), downcast('Buffer'));
  assert.throws(() => fc.deleteItems([b(), 'x']), downcast('Buffer'));
  assert.throws(() => fc.buildTransferGroup(1, [b()], 7, f, f), downcast('string'));
  assert.throws(() => fc.checkNewName(3), downcast('string'));
  // Entries: objects with a string path, a boolean flag and a whole size.
  const entryCases = [
    [[1], downcast('object')],
    [[{ path: 1, isDirectory: false, size: 0 }], downcast('string')],
    [[{ path: 'a', isDirectory: 'no', size: 0 }], downcast('boolean')],
    [[{ path: 'a', isDirectory: false, size: '1' }], downcast('number')],
    [[{ path: 'a', isDirectory: false, size: 1.5 }], { name: 'RangeError', message: "an entry's size must be a whole number of bytes, not 1.5" }],
    [[{ path: 'a', isDirectory: false, size: -1 }], { name: 'RangeError', message: "an entry's size must be a whole number of bytes, not -1" }],
  ];
  for (const [list, expected] of entryCases) assert.throws(() => fc.beginUpload(1, b(), list, f, f, f, f), expected);
  // Lenient keys: modified and executable of any other type mean absent and false.
  const lenient = [{ path: 'a', isDirectory: false, size: 0, modified: NaN, executable: 1 },
    { path: 'b', isDirectory: true, size: 0, modified: 'x', executable: 'y' }];
  await rejectsLater(fc.checkUpload(b(), lenient), 'not running');
});

test('an Array whose length claims more elements than it holds is read element by element', () => {
  const downcast = (type) => ({ name: 'TypeError', message: `failed to downcast any to ${type}` });
  const sparse = () => {
    const a = [];
    a.length = 4294967295;
    return a;
  };
  assert.throws(() => fc.deleteItems(sparse()), downcast('Buffer'));
  assert.throws(() => fc.buildTransferGroup(1, sparse(), 'posix', f, f), downcast('Buffer'));
  assert.throws(() => fc.checkUpload(b(), sparse()), downcast('object'));
  assert.throws(() => fc.beginSend(1, [], sparse(), f, f), downcast('Buffer'));
  assert.throws(() => fc.beginSend(1, sparse(), [], f, f), downcast('object'));
});

test('checkNewName: kinds and messages', () => {
  const cases = [
    ['a/b', '"a/b" has a "/" in it, which a name cannot'],
    ['..', '"..\" has an empty, "." or ".." name'],
    ['a:b', '"a:b" has ":" or "\\" in its name, which the file browser does not allow'],
    ['tab\there', '"tab\\there" has a control character in its name'],
    ['x'.repeat(256), `"${'x'.repeat(256)}" has a name that is too long`],
  ];
  for (const [name, message] of cases)
    assert.throws(() => fc.checkNewName(name), (e) => e instanceof Error && e.message === message && e.kind === 'invalidPath', name);
  for (const name of ['ok.txt', 'a<b', 'nul', 'x'.repeat(255)]) assert.equal(fc.checkNewName(name), undefined);
});

test('start, start again, stop, stop again', async () => {
  const before = threads();
  assert.equal(fc.start(), undefined);
  assert.throws(() => fc.start(), (e) => e.message === 'already running' && !('kind' in e));
  try {
    // Running, the send functions queue and return; a send nobody began is ignored.
    for (const name of ['sendRequest', 'sendRoom', 'abortSend']) assert.equal(fc[name](...CALLS[name]), undefined, name);
    assert.equal(fc.cancelListDirectory(12345), undefined);
    assert.equal(fc.cancelBuildTransferGroup(12345), undefined);
  } finally {
    assert.equal(fc.stop(), undefined);
    assert.equal(fc.stop(), undefined);
  }
  // Stop never waits for the workers; they end by themselves.
  await mac.until(() => threads() <= before, { what: 'the workers to end' });
});
