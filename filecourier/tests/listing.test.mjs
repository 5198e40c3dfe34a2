import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, symlinkSync, writeFileSync, utimesSync } from 'node:fs';
import { folderOf, handleOf, listing, login, setUp, threads } from './helpers.mjs';

const { mac, fc, home } = setUp();
before(() => fc.start());
after(() => {
  fc.stop();
  mac.close();
});

const KEYS = ['handle', 'displayName', 'name', 'kind', 'size', 'modified', 'canEnumerate', 'isCloudPlaceholder'];

async function homeHandle() {
  const roots = await listing(fc, 1, null);
  return roots.pages[0].items[0].handle;
}

test('roots: the home folder, then the volumes the state names', async () => {
  mkdirSync(mac.at('Volumes/Backup'), { recursive: true });
  mac.setState('volumes', [{ path: mac.at('Volumes/Backup'), name: 'Backup Disk' }, { path: mac.at('Volumes/NoName') }]);
  const { pages, error } = await listing(fc, 7, null);
  assert.equal(error, undefined);
  assert.equal(pages.length, 1);
  assert.equal(pages[0].id, 7);
  assert.equal(pages[0].last, true);
  const items = pages[0].items;
  assert.deepEqual(items.map((i) => [i.displayName, i.kind, i.canEnumerate, i.size, i.modified, 'name' in i]), [
    [home.split('/').pop(), 'directory', true, null, null, false],
    ['Backup Disk', 'drive', true, null, null, false],
    [mac.at('Volumes/NoName'), 'drive', true, null, null, false],
  ]);
  assert.deepEqual(Object.keys(items[1]), KEYS.filter((k) => k !== 'name'));
  assert.ok(Buffer.isBuffer(items[0].handle));
  assert.equal(items[0].handle.subarray(0, -32).toString(), home);
});

test('a folder: its items as objects, page by page', async () => {
  const dir = folderOf(mac, `Users/${login}/Docs`, 0);
  writeFileSync(`${dir}/report.txt`, 'twelve bytes');
  utimesSync(`${dir}/report.txt`, 1700000000.5, 1700000000.5);
  writeFileSync(`${dir}/.secret`, 'x');
  mkdirSync(`${dir}/Sub`);
  symlinkSync('Sub', `${dir}/to-sub`);
  const roots = await listing(fc, 1, null);
  const docs = await listing(fc, 2, handleOf(await listing(fc, 3, roots.pages[0].items[0].handle), 'Docs'));
  assert.equal(docs.error, undefined);
  assert.equal(docs.pages.length, 1);
  const byName = Object.fromEntries(docs.pages[0].items.map((i) => [i.name, i]));
  assert.deepEqual(Object.keys(byName).sort(), ['Sub', 'report.txt', 'to-sub']);
  const report = byName['report.txt'];
  assert.deepEqual(Object.keys(report), KEYS);
  assert.deepEqual({ ...report, handle: undefined }, {
    handle: undefined, displayName: 'report.txt', name: 'report.txt', kind: 'file', size: 12,
    modified: 1700000000500, canEnumerate: false, isCloudPlaceholder: false,
  });
  assert.equal(byName['to-sub'].kind, 'directory');
  assert.equal(byName['to-sub'].size, null);
  // Every item's handle lists it in turn.
  const sub = await listing(fc, 4, byName['to-sub'].handle);
  assert.deepEqual(sub.pages, [{ id: 4, items: [], last: true }]);
});

test('a name that is not UTF-8: no "name", U+FFFD in the display name, the raw bytes in the handle', async () => {
  const dir = folderOf(mac, `Users/${login}/Raw`, 0);
  const raw = Buffer.concat([Buffer.from(`${dir}/caf`), Buffer.from([0xe9]), Buffer.from('.txt')]);
  writeFileSync(raw, 'x');
  writeFileSync(Buffer.concat([Buffer.from(`${dir}/.`), Buffer.from([0xff])]), 'hidden by its dot');
  const handle = handleOf(await listing(fc, 1, await homeHandle()), 'Raw');
  const { pages } = await listing(fc, 2, handle);
  assert.equal(pages[0].items.length, 1);
  const item = pages[0].items[0];
  assert.equal('name' in item, false);
  assert.equal(item.displayName, 'caf\uFFFD.txt');
  assert.deepEqual(item.handle.subarray(0, -32), raw);
});

test('400 entries come as 200, 200 and an empty last page', async () => {
  folderOf(mac, `Users/${login}/Four`, 400);
  const four = handleOf(await listing(fc, 1, await homeHandle()), 'Four');
  const { pages, error } = await listing(fc, 9, four);
  assert.equal(error, undefined);
  assert.deepEqual(pages.map((p) => [p.items.length, p.last]), [[200, false], [200, false], [0, true]]);
  assert.equal(new Set(pages.flatMap((p) => p.items.map((i) => i.name))).size, 400);
});

test('errors: a file, a refused handle, a handle from before the latest start', async () => {
  writeFileSync(`${home}/plain.txt`, 'x');
  const plain = handleOf(await listing(fc, 1, await homeHandle()), 'plain.txt');
  assert.deepEqual((await listing(fc, 5, plain)).error,
    { id: 5, kind: 'other', message: 'Not a directory (os error 20)' });

  const homeH = await homeHandle();
  const changed = Buffer.from(homeH);
  changed[3] ^= 4;
  const cases = [
    [Buffer.alloc(32769), 'the handle is too long'],
    [Buffer.alloc(31), 'the handle was not issued by this computer'],
    [changed, 'the handle was not issued by this computer, or not since it last started'],
  ];
  for (const [handle, message] of cases)
    assert.deepEqual((await listing(fc, 6, handle)).error, { id: 6, kind: 'other', message });

  fc.stop(); // stop alone keeps the key
  fc.start();
  assert.equal((await listing(fc, 6, plain)).error.message,
    'the handle was not issued by this computer, or not since it last started');
  assert.equal((await listing(fc, 6, await homeHandle())).error, undefined);
});

test('cancelling an id reaches only the newest listing of that id, and only listings', async () => {
  folderOf(mac, `Users/${login}/Big`, 20000);
  const big = handleOf(await listing(fc, 1, await homeHandle()), 'Big');
  const small = await homeHandle();
  // Both run one after another on the listing worker; the older one's flag has left the map.
  const older = listing(fc, 5, big);
  const newer = listing(fc, 5, small);
  const other = listing(fc, 6, small);
  fc.cancelListDirectory(5);
  fc.cancelBuildTransferGroup(6);
  fc.cancelListDirectory(777);
  const o = await older;
  assert.equal(o.error, undefined);
  assert.equal(o.pages.reduce((n, p) => n + p.items.length, 0), 20000);
  assert.deepEqual((await newer).error, { id: 5, kind: 'cancelled', message: 'cancelled' });
  assert.equal((await other).error, undefined);
});

test('after stop a listing delivers nothing more', async () => {
  const big = handleOf(await listing(fc, 1, await homeHandle()), 'Big');
  const seen = [];
  fc.listDirectory(8, big, (id, items, last) => seen.push(last), (id, kind) => seen.push(kind));
  // Queued behind the running listing: never run.
  fc.listDirectory(9, null, () => seen.push('roots'), () => seen.push('roots error'));
  const running = threads();
  fc.stop();
  // Once both workers have ended they queue nothing more, and a listing of the next start comes
  // through the same ordered queue behind whatever they queued before.
  await mac.until(() => threads() <= running - 2, { what: 'the workers to end' });
  fc.start();
  await listing(fc, 10, null);
  assert.ok(!seen.includes(true) && !seen.includes('cancelled'), JSON.stringify(seen));
  assert.ok(!seen.includes('roots') && !seen.includes('roots error'), JSON.stringify(seen));
});
