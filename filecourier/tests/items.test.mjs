import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, unlinkSync, writeFileSync } from 'node:fs';
import { folderOf, handleOf, listing, login, setUp } from './helpers.mjs';

const { mac, fc, home } = setUp();
before(() => fc.start());
after(() => {
  fc.stop();
  mac.close();
});

let nextId = 1;
/** The listing of home folder `folder`, as the file browser shows it. */
async function listed(folder) {
  const roots = await listing(fc, nextId++, null);
  const homeList = await listing(fc, nextId++, roots.pages[0].items[0].handle);
  return listing(fc, nextId++, handleOf(homeList, folder));
}
const names = (result) => result.pages.flatMap((p) => p.items.map((i) => i.name)).sort();

test('renameItem: a new name, a change of case, a name taken, a bad name', async () => {
  const dir = folderOf(mac, `Users/${login}/Ren`, 0);
  for (const name of ['Notes', 'a', 'b']) writeFileSync(`${dir}/${name}`, name);
  let list = await listed('Ren');
  assert.equal(await fc.renameItem(handleOf(list, 'Notes'), 'notes'), undefined);
  assert.equal(await fc.renameItem(handleOf(list, 'a'), 'c'), undefined);
  await assert.rejects(fc.renameItem(handleOf(list, 'b'), 'notes'), { kind: 'destinationExists', message: 'File exists (os error 17)' });
  await assert.rejects(fc.renameItem(handleOf(list, 'b'), 'x/y'), { kind: 'invalidPath', message: '"x/y" has a "/" in it, which a name cannot' });
  assert.deepEqual(names(await listed('Ren')), ['b', 'c', 'notes']);
  // Below a folder listed as unable to rename exclusively: a look first, then a plain rename.
  mac.setState('renameUnsupported', [dir]);
  list = await listed('Ren');
  await assert.rejects(fc.renameItem(handleOf(list, 'b'), 'c'), { kind: 'destinationExists', message: 'something with that name is already there' });
  assert.equal(await fc.renameItem(handleOf(list, 'b'), 'd'), undefined);
  mac.setState('renameUnsupported', []);
  assert.deepEqual(names(await listed('Ren')), ['c', 'd', 'notes']);
});

test('deleteItems: an empty list, then three items of which the second is gone', async () => {
  const dir = folderOf(mac, `Users/${login}/Del`, 3);
  assert.equal(await fc.deleteItems([]), undefined);
  const list = await listed('Del');
  const handles = ['f0', 'f1', 'f2'].map((name) => handleOf(list, name));
  writeFileSync(`${dir}/kept`, '');
  unlinkSync(`${dir}/f1`);
  await assert.rejects(fc.deleteItems(handles), (e) =>
    e.kind === 'notFound' && e.moved === 1 && e.message === `${dir}/f1: No such file or directory (os error 2)`);
  assert.deepEqual(readdirSync(dir).sort(), ['f2', 'kept']);
  assert.deepEqual(readdirSync(`${home}/.local/share/Trash/files`), ['f0']);
  assert.equal(existsSync(`${home}/.local/share/Trash/info/f0.trashinfo`), true);
});
