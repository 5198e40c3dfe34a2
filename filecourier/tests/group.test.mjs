import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, symlinkSync, writeFileSync, utimesSync, chmodSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { program } from '../../sim/js/simmac.mjs';
import { folderOf, handleOf, listing, login, setUp, threads } from './helpers.mjs';

const { mac, fc, home } = setUp();
before(() => fc.start());
after(() => {
  fc.stop();
  mac.close();
});

/** Builds a group; resolves with what `onBuilt` or `onError` received. */
function build(id, handles, mode = 'windows') {
  return new Promise((resolve) => {
    fc.buildTransferGroup(
      id,
      handles,
      mode,
      (entries, handles, skipped) => resolve({ entries, handles, skipped }),
      (kind, message) => resolve({ error: { kind, message } }),
    );
  });
}

/** The handles of the named items of home folder `folder`, listed as a user would. */
async function selected(folder, names) {
  const roots = await listing(fc, 1, null);
  const homeList = await listing(fc, 2, roots.pages[0].items[0].handle);
  const list = await listing(fc, 3, handleOf(homeList, folder));
  return names.map((name) => handleOf(list, name));
}

const LINK = 'is a link, which a copy does not follow';

test('a group in its JavaScript form: entries, one handle each, and what was left out', async () => {
  const dir = folderOf(mac, `Users/${login}/Pick`, 0);
  mkdirSync(`${dir}/Docs/Sub`, { recursive: true });
  writeFileSync(`${dir}/Docs/Sub/report.txt`, 'twelve bytes');
  utimesSync(`${dir}/Docs/Sub/report.txt`, 1700000000.5, 1700000000.5);
  writeFileSync(`${dir}/Docs/tool`, '#!/bin/sh\n');
  chmodSync(`${dir}/Docs/tool`, 0o755);
  symlinkSync('Sub', `${dir}/Docs/link`);
  writeFileSync(`${dir}/top.txt`, 'x');
  const got = await build(5, await selected('Pick', ['Docs', 'top.txt']));
  assert.equal(got.error, undefined);
  const byPath = Object.fromEntries(got.entries.map((e, i) => [e.path, { entry: e, handle: got.handles[i] }]));
  assert.deepEqual(got.entries.map((e) => e.path).sort(), ['Docs', 'Docs/Sub', 'Docs/Sub/report.txt', 'Docs/tool', 'top.txt']);
  assert.equal(got.entries[0].path, 'Docs'); // walk order: the selection's order, a folder before its items
  assert.equal(got.entries.at(-1).path, 'top.txt');
  const report = byPath['Docs/Sub/report.txt'];
  assert.deepEqual(Object.keys(report.entry), ['path', 'isDirectory', 'size', 'modified']);
  assert.deepEqual(report.entry, { path: 'Docs/Sub/report.txt', isDirectory: false, size: 12, modified: 1700000000500 });
  assert.equal(report.handle.subarray(0, -32).toString(), `${dir}/Docs/Sub/report.txt`);
  assert.deepEqual({ ...byPath.Docs.entry, modified: 0 }, { path: 'Docs', isDirectory: true, size: 0, modified: 0 });
  // This file system carries no executable bits to a copy.
  assert.equal('executable' in byPath['Docs/tool'].entry, false);
  assert.deepEqual(got.skipped, [{ path: 'Docs/link', reason: LINK }]);
  // Every handle is one the engine accepts again: a folder's lists it.
  const sub = await listing(fc, 9, byPath['Docs/Sub'].handle);
  assert.deepEqual(sub.pages[0].items.map((i) => i.name), ['report.txt']);
});

test('selections: empty, unusable, executable bits, and volume roots', async (t) => {
  const dir = folderOf(mac, `Users/${login}/Sel`, 0);
  for (const n of ['a', 'b', 'c', 'd', 'e', 'f', 'g']) symlinkSync('/', `${dir}/link-${n}`);
  writeFileSync(`${dir}/run`, '');
  chmodSync(`${dir}/run`, 0o755);
  mkdirSync(`${dir}/Tool.app`);
  writeFileSync(`${dir}/a<b`, '');
  const links = ['a', 'b', 'c', 'd', 'e', 'f', 'g'].map((n) => `link-${n}`);
  const cases = [
    { name: 'an empty selection', select: [], want: { entries: [], handles: [], skipped: [] } },
    {
      name: 'one link',
      select: ['link-a'],
      want: { error: { kind: 'other', message: `nothing selected could be copied (link-a: ${LINK})` } },
    },
    {
      name: 'seven links',
      select: links,
      want: {
        error: {
          kind: 'other',
          message: `nothing selected could be copied (${links.slice(0, 5).map((l) => `${l}: ${LINK}`).join('; ')}; and 2 more)`,
        },
      },
    },
    {
      name: 'a package at the top',
      select: ['Tool.app', 'run'],
      paths: ['run'],
      skipped: [{ path: 'Tool.app', reason: 'is an app or other package, which would not work once copied; compress it into a zip first and copy the zip' }],
    },
    { name: 'a<b under the POSIX rules', mode: 'posix', select: ['a<b'], paths: ['a<b'], skipped: [] },
    {
      name: 'a<b under the Windows rules',
      select: ['a<b', 'run'],
      paths: ['run'],
      skipped: [{ path: 'a<b', reason: 'has one of < > " | ? * in its name, which Windows does not allow' }],
    },
  ];
  for (const c of cases)
    await t.test(c.name, async () => {
      const got = await build(6, await selected('Sel', c.select), c.mode);
      if (c.want) return assert.deepEqual(got, c.want);
      assert.equal(got.error, undefined);
      assert.deepEqual(got.entries.map((e) => e.path), c.paths);
      assert.deepEqual(got.skipped, c.skipped);
    });

  await t.test('executable only on an apfs or hfs file system', async () => {
    for (const [type, executable] of [['apfs', true], ['hfs', true], ['ext4', false]]) {
      mac.setState('fileSystemTypes', { [dir]: type });
      const got = await build(7, await selected('Sel', ['run']));
      assert.equal(got.entries[0].executable, executable ? true : undefined, type);
    }
  });

  await t.test("a volume's root is named after the volume, made fit for a name", async () => {
    // A path with no last component of its own leads to the root, as "/" does.
    mkdirSync(`${home}/Disk/in`, { recursive: true });
    writeFileSync(`${home}/Disk/in/file`, '');
    const root = `${home}/Disk/in/..`;
    const named = async (name) => {
      mac.setState('volumes', [{ path: root, name }]);
      const roots = await listing(fc, 8, null);
      return build(8, [roots.pages[0].items[1].handle], 'posix');
    };
    const got = await named('  My:Disk.. ');
    assert.deepEqual(got.entries.map((e) => e.path), ['MyDisk', 'MyDisk/in', 'MyDisk/in/file']);
    // Checked with the Windows rules whatever the mode.
    assert.deepEqual(await named('CON'), {
      error: { kind: 'other', message: `nothing selected could be copied (${root}: is a volume whose name could not be found)` },
    });
  });
});

test('a refused handle is one skipped selected item', async () => {
  const forged = Buffer.concat([Buffer.from('/etc'), Buffer.alloc(32)]);
  assert.deepEqual(await build(10, [forged]), {
    error: {
      kind: 'other',
      message: 'nothing selected could be copied (a selected item: the handle was not issued by this computer, or not since it last started)',
    },
  });
});

test('cancel ends a running build with only onError; a listing does not wait behind it', async () => {
  for (let i = 0; i < 20; i++) folderOf(mac, `Users/${login}/Big/Many/d${i}`, 1000);
  const [many] = await selected('Big', ['Many']);
  const order = [];
  const first = build(20, [many]).then((r) => (order.push('build 20'), r));
  const second = build(21, [many]).then((r) => (order.push('build 21'), r));
  fc.cancelBuildTransferGroup(21);
  fc.cancelListDirectory(20); // the same number of another kind cancels nothing here
  const listed = listing(fc, 22, many).then((r) => (order.push('listing'), r));
  const [a, b, l] = await Promise.all([first, second, listed]);
  assert.equal(a.error, undefined);
  assert.equal(a.entries.length, 1 + 20 + 20000);
  assert.deepEqual(b, { error: { kind: 'cancelled', message: 'the copy was cancelled' } });
  assert.equal(l.pages.at(-1).last, true);
  assert.equal(order[0], 'listing');
});

/** Holds the first opening of `file` (`open_gate`): `ready` and `opened` resolve true once the
 * file is watched and once an open waits there (false if the gate ended first), `release` lets
 * the open go on, `ended` gives the gate's exit status (77: no fanotify permission events here). */
function openGate(file) {
  const child = spawn(program('open_gate'), [file], { stdio: ['pipe', 'pipe', 'inherit'] });
  const said = new Map();
  for (const word of ['ready', 'opened']) {
    let resolve;
    said.set(word, { promise: new Promise((r) => (resolve = r)), resolve });
  }
  createInterface({ input: child.stdout }).on('line', (line) => said.get(line)?.resolve(true));
  const ended = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  ended.then(() => said.forEach((w) => w.resolve(false)));
  return { ready: said.get('ready').promise, opened: said.get('opened').promise, release: () => child.stdin.end('\n'), ended };
}

test('a build held inside its walk: cancel gives only onError, stop gives nothing', async (t) => {
  const docs = folderOf(mac, `Users/${login}/Held/Docs`, 3);
  writeFileSync(`${docs}/../after.txt`, ''); // an item after the held one, whatever the folder's order
  const cases = [
    { name: 'cancelBuildTransferGroup', act: (id) => fc.cancelBuildTransferGroup(id), calls: [{ error: { kind: 'cancelled', message: 'the copy was cancelled' } }] },
    { name: 'stop', act: () => fc.stop(), calls: [] },
  ];
  for (const [i, c] of cases.entries())
    await t.test(c.name, async (t) => {
      const handles = await selected('Held', ['Docs', 'after.txt']);
      const gate = openGate(`${docs}/f0`);
      if (!(await gate.ready)) {
        assert.equal(await gate.ended, 77);
        return t.skip('no fanotify permission events here');
      }
      const id = 40 + i;
      const calls = [];
      fc.buildTransferGroup(id, handles, 'windows', (entries) => calls.push({ entries }), (kind, message) => calls.push({ error: { kind, message } }));
      assert.equal(await gate.opened, true);
      const running = threads();
      c.act(id);
      gate.release();
      assert.equal(await gate.ended, 0);
      if (c.name === 'stop') {
        await mac.until(() => threads() <= running - 2, { what: 'the stopped workers to end' });
        fc.start();
      }
      // The main worker runs this build after the held one: whatever that delivered came first.
      assert.deepEqual(await build(id + 10, []), { entries: [], handles: [], skipped: [] });
      assert.deepEqual(calls, c.calls);
    });
});
