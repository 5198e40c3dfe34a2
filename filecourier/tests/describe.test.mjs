import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, realpathSync, symlinkSync } from 'node:fs';
import { handleOf, listing, login, setUp } from './helpers.mjs';

const { mac, fc } = setUp();
before(() => fc.start());
after(() => {
  fc.stop();
  mac.close();
});

test('a folder, a link to one, and an item under a linked folder', async () => {
  const real = realpathSync(mac.root);
  const home = `${real}/Users/${login}`;
  mkdirSync(`${home}/Projects/inner`, { recursive: true });
  symlinkSync('Projects', `${home}/Linked`);
  const roots = await listing(fc, 1, null);
  const homeItems = await listing(fc, 2, roots.pages[0].items[0].handle);
  const projects = handleOf(homeItems, 'Projects');
  const linked = handleOf(homeItems, 'Linked');
  const inner = handleOf(await listing(fc, 3, linked), 'inner');

  const location = (h) => h.subarray(0, -32).toString();
  assert.deepEqual(await fc.describeFolder(projects), { name: 'Projects', location: location(projects) });
  const link = await fc.describeFolder(linked);
  assert.deepEqual(Object.keys(link), ['name', 'location', 'landsIn']);
  assert.equal(link.landsIn, realpathSync(`${home}/Projects`));
  assert.deepEqual(await fc.describeFolder(inner), {
    name: 'inner',
    location: location(inner),
    landsIn: realpathSync(`${home}/Projects/inner`),
    reallyAt: realpathSync(`${home}/Projects/inner`),
  });
});

test('the root of the file system', async () => {
  mac.setState('volumes', [{ path: '/' }]);
  const roots = await listing(fc, 1, null);
  const root = roots.pages[0].items.find((i) => i.kind === 'drive');
  assert.deepEqual(await fc.describeFolder(root.handle), { name: '/', location: '/' });
});

test('refused and described folders alike give their description slots back', async () => {
  for (let i = 0; i < 20; i++)
    await assert.rejects(fc.describeFolder(Buffer.alloc(40)), (e) =>
      e.message === 'the handle was not issued by this computer, or not since it last started' && !('kind' in e));
  await assert.rejects(fc.describeFolder(Buffer.alloc(3)), { message: 'the handle was not issued by this computer' });
  const roots = await listing(fc, 1, null);
  for (let i = 0; i < 20; i++) assert.equal((await fc.describeFolder(roots.pages[0].items[0].handle)).name, login);
  // Ten at once: eight run, the ninth and tenth are refused, and then the slots are free again.
  const burst = await Promise.allSettled(Array.from({ length: 10 }, () => fc.describeFolder(roots.pages[0].items[0].handle)));
  for (const r of burst)
    assert.ok(r.status === 'fulfilled' ? r.value.name === login : r.reason.message === 'too many folders are still being described' && !('kind' in r.reason));
  assert.equal((await fc.describeFolder(roots.pages[0].items[0].handle)).name, login);
});

test('a description still settles after stop', async () => {
  const roots = await listing(fc, 1, null);
  const pending = fc.describeFolder(roots.pages[0].items[0].handle);
  fc.stop();
  assert.equal((await pending).name, login);
  await assert.rejects(fc.describeFolder(roots.pages[0].items[0].handle), { message: 'not running' });
  fc.start();
});
