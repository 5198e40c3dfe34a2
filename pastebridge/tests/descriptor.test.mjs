// The file group of a local copy as the peer receives it (the descriptor blob of files, folders,
// long and non-ASCII paths) and readFromFile's ranges and refusals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, symlinkSync } from 'node:fs';
import { setUp, copy, digestOf, parseDescriptor } from './helpers.mjs';

// A started add-on and the group of one copy of `args`.
async function copied(ctx, ...args) {
  copy(ctx.mac, ...args);
  await ctx.mac.until(() => ctx.events.some((e) => e.type === 'fileGroup'), { what: 'a fileGroup event' });
  const descriptor = ctx.events.splice(0).find((e) => e.type === 'fileGroup').descriptor;
  return { descriptor, digest: digestOf(descriptor), entries: parseDescriptor(descriptor) };
}

function started() {
  const ctx = setUp();
  ctx.start();
  return ctx;
}

test('one file of 5 bytes gives a 596-byte blob with its one record', async () => {
  const ctx = started();
  const { descriptor, entries } = await copied(ctx, '--file', ctx.mac.writeFile('a.txt', '12345'));
  assert.equal(descriptor.length, 596);
  assert.deepEqual(entries, [{ name: 'a.txt', folder: false, size: 5, flags: 0x80000044, attributes: 0 }]);
  ctx.close();
});

test('a folder comes before what it holds, its attributes 0x10', async () => {
  const ctx = started();
  ctx.mac.writeFile('F/x', 'xx');
  const { entries } = await copied(ctx, '--file', ctx.mac.at('F'), '--file', ctx.mac.writeFile('b', ''));
  assert.deepEqual(entries.map((e) => [e.name, e.attributes]), [['F', 0x10], ['F\\x', 0], ['b', 0]]);
  ctx.close();
});

test('non-ASCII names travel as UTF-16; a name of 260 units is left out, one of 259 kept', async () => {
  const ctx = started();
  const middle = 'm'.repeat(200);
  const last = 'n'.repeat(259 - 'Ö\\'.length - middle.length - 1);
  ctx.mac.writeFile(`Ö/${middle}/${last}`, '');
  ctx.mac.writeFile(`Ö/${middle}/${last}x/inner`, '');
  ctx.mac.writeFile('Ö/😀 ü', 'z');
  const { entries } = await copied(ctx, '--file', ctx.mac.at('Ö'));
  const names = entries.map((e) => e.name);
  assert.deepEqual(names.slice().sort(), ['Ö', `Ö\\${middle}`, `Ö\\${middle}\\${last}`, 'Ö\\😀 ü'].sort());
  assert.equal(names.find((n) => n.endsWith(last)).length, 259);
  ctx.close();
});

test('copying only the root folder still reports a group, of 0 entries', async () => {
  const ctx = started();
  const { descriptor, entries } = await copied(ctx, '--file', '/');
  assert.equal(descriptor.length, 596);
  assert.deepEqual(entries, []);
  assert.ok(descriptor.every((b) => b === 0));
  ctx.close();
});

test('readFromFile serves ranges, reopening and seeking as the index changes', async () => {
  const ctx = started();
  const a = ctx.mac.writeFile('a', '0123456789');
  const b = ctx.mac.writeFile('b', 'abcdef');
  const { digest } = await copied(ctx, '--file', a, '--file', b);
  const read = async (...args) => (await ctx.pb.readFromFile(digest, ...args)).toString();
  assert.equal(await read(0, 0, 4), '0123');
  assert.equal(await read(0, 4, 3), '456');
  assert.equal(await read(1, 0, 2), 'ab');
  assert.equal(await read(0, 5, 2), '56');
  assert.equal(await read(0, 6, 10), '6789'); // fewer than asked: the file closes
  assert.equal(await read(0, 8, 2), '89');
  assert.equal(await read(0, 10, 5), '');
  assert.equal(await read(0, 99, 5), '');
  assert.equal(await read(0, 0, 0), '');
  // Numbers are cut, not checked: fractions drop, negative and NaN become 0, huge ones the top.
  assert.equal(await read(1.9, 1.5, 2.99), 'bc');
  assert.equal(await read(-3, NaN, 3), '012');
  assert.equal(await read(1, 0, Infinity), 'abcdef');
  ctx.close();
});

test('readFromFile refuses what does not name the group, and entries it cannot serve', async () => {
  const ctx = started();
  const file = ctx.mac.writeFile('a', 'data');
  mkdirSync(ctx.mac.at('D'));
  execFileSync('mkfifo', [ctx.mac.at('D/pipe')]);
  symlinkSync('/dev/zero', ctx.mac.at('D/zero'));
  const { digest, entries } = await copied(ctx, '--file', file, '--file', ctx.mac.at('D'));
  const index = (name) => entries.findIndex((e) => e.name === name);
  const cases = [
    { name: 'a digest of 31 bytes', args: [digest.subarray(0, 31), 0, 0, 4], message: 'mismatched file group' },
    { name: 'a digest of 33 bytes', args: [Buffer.concat([digest, Buffer.alloc(1)]), 0, 0, 4], message: 'mismatched file group' },
    { name: 'the digest of another group', args: [digestOf(Buffer.alloc(596)), 0, 0, 4], message: 'mismatched file group' },
    { name: 'an index equal to the count', args: [digest, entries.length, 0, 4], message: `no entry ${entries.length} in the file group` },
    { name: 'a folder', args: [digest, index('D'), 0, 4], message: `entry ${index('D')} is not a regular file` },
    // A named pipe with no writer and a device never block the reader.
    { name: 'a named pipe', args: [digest, index('D\\pipe'), 0, 4], message: `entry ${index('D\\pipe')} is not a regular file` },
    { name: 'a device', args: [digest, index('D\\zero'), 0, 4], message: `entry ${index('D\\zero')} is not a regular file` },
  ];
  for (const c of cases) await assert.rejects(ctx.pb.readFromFile(...c.args), { name: 'Error', message: c.message }, c.name);
  assert.equal((await ctx.pb.readFromFile(digest, 0, 0, 4)).toString(), 'data', 'a later valid read works');
  ctx.close();
});

test('readFromFile without a local group rejects with "no active file group"', async () => {
  const ctx = started();
  await assert.rejects(ctx.pb.readFromFile(Buffer.alloc(32), 0, 0, 1), { message: 'no active file group' });
  const { digest } = await copied(ctx, '--file', ctx.mac.writeFile('a', 'x'));
  copy(ctx.mac, '--text', 'now text');
  await ctx.mac.until(() => ctx.events.length > 0, { what: 'a text event' });
  await assert.rejects(ctx.pb.readFromFile(digest, 0, 0, 1), { message: 'no active file group' });
  assert.throws(() => ctx.pb.readFromFile('digest', 0, 0, 1), { name: 'TypeError', message: 'failed to downcast any to Buffer' });
  ctx.close();
});

test('links back to an ancestor are described but not walked into', async () => {
  const ctx = started();
  ctx.mac.writeFile('F/G/x', '');
  symlinkSync(ctx.mac.at('F'), ctx.mac.at('F/G/up'));
  symlinkSync('..', ctx.mac.at('F/G/parent'));
  const { entries } = await copied(ctx, '--file', ctx.mac.at('F'));
  assert.deepEqual(entries.map((e) => e.name).sort(), ['F', 'F\\G', 'F\\G\\parent', 'F\\G\\up', 'F\\G\\x']);
  ctx.close();
});
