// pastebridge's spine: start and stop, the poll's text and file group events, setText both ways
// without an echo of its own writes, the change counts, and the argument checks in their order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setUp, shown, copy, settled, makeDescriptor, digestOf } from './helpers.mjs';

test('exports the six functions in their order', () => {
  const { pb, close } = setUp();
  assert.deepEqual(Object.keys(pb), ['start', 'stop', 'readFromFile', 'setFileGroup', 'setText', 'writeFileGroup']);
  close();
});

test('what the pasteboard holds at start is never reported; the first copy after is', async () => {
  const { mac, events, start, close } = setUp();
  copy(mac, '--text', 'before start');
  start();
  copy(mac, '--text', 'after start');
  await mac.until(() => events.length > 0, { what: 'a text event' });
  assert.deepEqual(events, [{ type: 'text', text: 'after start' }]);
  assert.deepEqual(Object.keys(events[0]), ['type', 'text']);
  close();
});

test('setText goes onto the pasteboard and is never echoed; other text is reported', async () => {
  const { mac, pb, events, start, close } = setUp();
  start();
  const before = shown(mac).changeCount;
  pb.setText('from the peer ✓');
  assert.deepEqual(shown(mac), {
    changeCount: before + 1,
    items: [{ 'public.utf8-plain-text': 'from the peer ✓' }],
  });
  copy(mac, '--text', 'from the peer ✓'); // the same text copied here again: still no event
  assert.deepEqual(await settled(mac, events), []);
  copy(mac, '--text', 'typed here');
  await mac.until(() => events.length > 0, { what: 'a text event' });
  assert.deepEqual(events, [{ type: 'text', text: 'typed here' }]);
  close();
});

test('a copy of files and text gives one fileGroup event; the same files again give none', async () => {
  const { mac, events, start, close } = setUp();
  const file = mac.writeFile('a.txt', 'hello');
  start();
  copy(mac, '--file', file, '--text', 'a.txt');
  await mac.until(() => events.length > 0, { what: 'a fileGroup event' });
  assert.deepEqual(events.map((e) => e.type), ['fileGroup']);
  assert.deepEqual(Object.keys(events[0]), ['type', 'descriptor']);
  assert.ok(Buffer.isBuffer(events[0].descriptor));
  events.length = 0;
  copy(mac, '--file', file);
  copy(mac, '--file', file, '--text', 'other');
  assert.deepEqual(await settled(mac, events), []);
  // After text, the same files are new again.
  copy(mac, '--file', file);
  await mac.until(() => events.length > 0, { what: 'a fileGroup event' });
  assert.deepEqual(events.map((e) => e.type), ['fileGroup']);
  close();
});

test('URLs are compared by their strings: the same file under another URL is a new group', async () => {
  const { mac, events, start, close } = setUp();
  const file = mac.writeFile('d/a.txt', 'x');
  start();
  copy(mac, '--file', file);
  await mac.until(() => events.length === 1, { what: 'a fileGroup event' });
  copy(mac, '--file', `${mac.root}/d/./a.txt`);
  await mac.until(() => events.length === 2, { what: 'a second fileGroup event' });
  assert.deepEqual(events.map((e) => e.type), ['fileGroup', 'fileGroup']);
  assert.deepEqual(events[0].descriptor, events[1].descriptor);
  close();
});

test('the text last reported is reported again once a peer group replaced it', async () => {
  const { mac, pb, events, start, close } = setUp();
  start();
  copy(mac, '--text', 'same');
  await mac.until(() => events.length === 1, { what: 'a text event' });
  copy(mac, '--text', 'same');
  pb.setFileGroup(makeDescriptor([]), () => {});
  copy(mac, '--text', 'same');
  await mac.until(() => events.length === 2, { what: 'a second text event' });
  assert.deepEqual(events, [{ type: 'text', text: 'same' }, { type: 'text', text: 'same' }]);
  close();
});

test('stop clears the pasteboard only while a peer group is announced', async () => {
  const { mac, pb, start, close } = setUp();
  start();
  pb.setText('kept');
  const count = shown(mac).changeCount;
  pb.stop();
  assert.deepEqual(shown(mac), { changeCount: count, items: [{ 'public.utf8-plain-text': 'kept' }] });
  start();
  pb.setFileGroup(makeDescriptor([]), () => {});
  copy(mac, '--text', 'here');
  const withGroup = shown(mac).changeCount;
  pb.stop();
  assert.deepEqual(shown(mac), { changeCount: withGroup + 1, items: [] });
  close();
});

test('stop twice and stop before start do nothing; a new start begins afresh', async () => {
  const { mac, pb, events, start, close } = setUp();
  assert.equal(pb.stop(), undefined);
  start();
  assert.equal(pb.stop(), undefined);
  assert.equal(pb.stop(), undefined);
  copy(mac, '--text', 'while stopped');
  start();
  copy(mac, '--text', 'after restart');
  await mac.until(() => events.length > 0, { what: 'a text event' });
  assert.deepEqual(events, [{ type: 'text', text: 'after restart' }]);
  close();
});

const argumentCases = [
  { name: 'start without a callback', call: (pb) => pb.start(), error: { name: 'TypeError', message: 'not enough arguments' } },
  { name: 'start with a number', call: (pb) => pb.start(1), error: { name: 'TypeError', message: 'failed to downcast any to function' } },
  { name: 'setText before start, even without its argument', call: (pb) => pb.setText(), error: { name: 'Error', message: 'not running' } },
  { name: 'setFileGroup before start', call: (pb) => pb.setFileGroup(), error: { name: 'Error', message: 'not running' } },
  { name: 'writeFileGroup before start', call: (pb) => pb.writeFileGroup(), error: { name: 'Error', message: 'not running' } },
];

for (const c of argumentCases) {
  test(`refuses ${c.name}`, () => {
    const { pb, close } = setUp();
    assert.throws(() => c.call(pb), c.error);
    close();
  });
}

const runningCases = [
  // start reads its argument before it looks for an instance.
  { name: 'a second start without a callback', call: (pb) => pb.start(), error: { name: 'TypeError', message: 'not enough arguments' } },
  { name: 'a second start', call: (pb) => pb.start(() => {}), error: { name: 'Error', message: 'already running' } },
  { name: 'setText of a number', call: (pb) => pb.setText(5), error: { name: 'TypeError', message: 'failed to downcast any to string' } },
  { name: 'writeFileGroup with no group', call: (pb) => pb.writeFileGroup(() => {}), error: { name: 'Error', message: 'no active file group' } },
];

for (const c of runningCases) {
  test(`refuses ${c.name} while running`, () => {
    const { pb, start, close } = setUp();
    start();
    assert.throws(() => c.call(pb), c.error);
    close();
  });
}

test('readFromFile before start rejects its promise with "not running"', async () => {
  const { pb, close } = setUp();
  await assert.rejects(pb.readFromFile(Buffer.alloc(32), 0, 0, 1), { name: 'Error', message: 'not running' });
  assert.throws(() => pb.readFromFile(Buffer.alloc(32), 0, 0), { name: 'TypeError', message: 'not enough arguments' });
  close();
});

test('a change that holds neither files nor text leaves the group as it was', async () => {
  const { mac, pb, events, start, close } = setUp();
  const file = mac.writeFile('b.txt', 'bytes');
  start();
  copy(mac, '--file', file);
  await mac.until(() => events.length > 0, { what: 'a fileGroup event' });
  const digest = digestOf(events.shift().descriptor);
  const cleared = shown(mac).changeCount + 1;
  mac.zolsim('pb', 'clear'); // as an image would: no file URL, no text
  assert.equal((await pb.readFromFile(digest, 0, 0, 5)).toString(), 'bytes');
  // Copying the same file again is no news: the state still holds it.
  copy(mac, '--file', file);
  assert.deepEqual(await settled(mac, events), []);
  assert.ok(shown(mac).changeCount > cleared);
  close();
});
