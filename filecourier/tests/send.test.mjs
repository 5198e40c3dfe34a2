import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { mkdirSync, renameSync, truncateSync, writeFileSync } from 'node:fs';
import { receiveSend } from '../../sim/js/peer.mjs';
import { folderOf, handleOf, listing, login, setUp } from './helpers.mjs';
import { sha256 } from './upload_helpers.mjs';

const { mac, fc } = setUp();
before(() => fc.start());
after(() => {
  fc.stop();
  mac.close();
});

const f = () => {};
let nextId = 1;

/** Builds the group of the named items of home folder `folder`, as a user selects them. */
async function groupOf(folder, names) {
  const roots = await listing(fc, nextId++, null);
  const home = await listing(fc, nextId++, roots.pages[0].items[0].handle);
  const list = await listing(fc, nextId++, handleOf(home, folder));
  const handles = names.map((name) => handleOf(list, name));
  return new Promise((resolve, reject) => {
    fc.buildTransferGroup(nextId++, handles, 'posix', (entries, handles) => resolve({ entries, handles }), (kind, message) => reject(new Error(`${kind}: ${message}`)));
  });
}

const RANGE = (name, max, v) => ({ name: 'RangeError', message: `${name} must be a whole number from 0 to ${max}, not ${v}` });
const downcast = (type) => ({ name: 'TypeError', message: `failed to downcast any to ${type}` });
const ID = 4294967295, OFFSET = 9007199254740991;

test('argument faults of the send functions, each in its reading order', () => {
  const cases = [
    ['beginSend transfer_id', () => fc.beginSend(ID + 1, [], [], f, f), RANGE('transfer_id', ID, ID + 1)],
    ['beginSend entries', () => fc.beginSend(1, {}, [], f, f), downcast('Array')],
    ['beginSend handles', () => fc.beginSend(1, [], ['x'], f, f), downcast('Buffer')],
    ['beginSend onError', () => fc.beginSend(1, [], [], f, 1), downcast('function')],
    ['sendRequest request_id', () => fc.sendRequest(1, -1, 0, 0, 1), RANGE('request_id', ID, -1)],
    ['sendRequest file_index', () => fc.sendRequest(1, 0, 0.5, 0, 1), RANGE('file_index', ID, 0.5)],
    ['sendRequest offset', () => fc.sendRequest(1, 0, 0, OFFSET + 1, 1), RANGE('offset', OFFSET, OFFSET + 1)],
    ['sendRequest length', () => fc.sendRequest(1, 0, 0, 0, -2), RANGE('length', OFFSET, -2)],
    ['sendRoom transfer_id', () => fc.sendRoom('1'), downcast('number')],
    ['abortSend transfer_id', () => fc.abortSend(1.5), RANGE('transfer_id', ID, 1.5)],
  ];
  for (const [name, call, expected] of cases) assert.throws(call, expected, name);
});

test('a group from the home folder goes to the peer, each file with its digest', async () => {
  const dir = folderOf(mac, `Users/${login}/Send1`, 0);
  const big = randomBytes(300000), small = Buffer.from('twelve bytes');
  mkdirSync(`${dir}/Docs`);
  writeFileSync(`${dir}/Docs/big.bin`, big);
  writeFileSync(`${dir}/Docs/empty`, '');
  writeFileSync(`${dir}/small.txt`, small);
  const { entries, handles } = await groupOf('Send1', ['Docs', 'small.txt']);
  const index = Object.fromEntries(entries.map((e, i) => [e.path, i]));
  const got = await receiveSend(fc, 11, entries, handles);
  assert.equal(got.how, 'complete', JSON.stringify(got.error));
  assert.equal(got.digests[index['Docs/big.bin']], sha256(big).toString('hex'));
  assert.equal(got.arrived[index['Docs/big.bin']], sha256(big).toString('hex'));
  assert.equal(got.digests[index['small.txt']], sha256(small).toString('hex'));
  assert.equal(got.digests[index['Docs/empty']], null); // an empty file is never asked for
  const answers = got.log.filter((r) => r[0] === 'answer' && r[2] === index['Docs/big.bin']);
  // Eight pieces of 32768 bytes, then two; the digest only with the last range.
  assert.deepEqual(answers.map((r) => [r[3], r[4], r[5], r[6] !== null]), [[0, 262144, 8, false], [262144, 37856, 2, true]]);
});

test('a file replaced between two of its ranges ends the send; the peer gets no mixture', async () => {
  const dir = folderOf(mac, `Users/${login}/Send2`, 0);
  writeFileSync(`${dir}/data.bin`, randomBytes(600000));
  const { entries, handles } = await groupOf('Send2', ['data.bin']);
  const got = await receiveSend(fc, 12, entries, handles, {
    onEvent: (record) => {
      if (record[0] !== 'answer' || record[1] !== 0) return;
      // Same size and time, another file: only its identity tells.
      writeFileSync(`${dir}/next.bin`, randomBytes(600000));
      renameSync(`${dir}/next.bin`, `${dir}/data.bin`);
    },
  });
  assert.equal(got.how, 'failed');
  assert.deepEqual(got.error, { kind: 'sourceChanged', message: 'file 0 was changed after it was offered' });
  assert.deepEqual(got.log.filter((r) => r[0] === 'answer').map((r) => r[1]), [0]);
  assert.equal(got.digests[0], null);
});

test('a file cut short and one gone: shorter, and a read failure with its kind', async () => {
  const dir = folderOf(mac, `Users/${login}/Send3`, 0);
  writeFileSync(`${dir}/cut.bin`, randomBytes(300000));
  writeFileSync(`${dir}/gone.txt`, 'soon gone');
  const { entries, handles } = await groupOf('Send3', ['cut.bin', 'gone.txt']);
  truncateSync(`${dir}/cut.bin`, 1000);
  const cut = await receiveSend(fc, 13, entries.slice(0, 1), handles.slice(0, 1));
  assert.deepEqual(cut.error, { kind: 'sourceChanged', message: 'file 0 is shorter than when it was offered' });
  renameSync(`${dir}/gone.txt`, `${dir}/moved.txt`);
  const gone = await receiveSend(fc, 14, entries.slice(1), handles.slice(1));
  assert.deepEqual(gone.error, { kind: 'notFound', message: 'could not read the file: No such file or directory (os error 2)' });
});

test('beginSend twice with one id: the second is busy and the first goes on', async () => {
  const dir = folderOf(mac, `Users/${login}/Send4`, 0);
  writeFileSync(`${dir}/a.txt`, 'abc');
  const { entries, handles } = await groupOf('Send4', ['a.txt']);
  const first = receiveSend(fc, 15, entries, handles);
  const busy = new Promise((resolve) => fc.beginSend(15, entries, handles, f, (...args) => resolve(args)));
  assert.deepEqual(await busy, [15, 'busy', 'a transfer with this id is already in progress']);
  assert.equal((await first).how, 'complete');
});
