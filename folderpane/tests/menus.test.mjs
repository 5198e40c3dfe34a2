// Context menus: a right click selects an unselected row, the choice reports the selection as it
// was when the menu opened, and every entry reaches its own pane, however long the menu.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { folderpane, openWindow, options, withWindow } from './helpers.mjs';

const rows = ['a.txt', 'b.txt', 'c.txt', 'd.txt', 'e.txt'];

test('a right click on an unselected row makes it the only selection, and the choice says so', async () => {
  await withWindow({}, async (pane) => {
    folderpane.setRows(0, rows, 0, [0, 1], 3);
    await pane.ui('click', '0', '4', '--right');
    assert.deepEqual(folderpane.selectedRows(0), [4]);
    await pane.ui('menu', 'Rename');
    assert.deepEqual(await pane.eventsUntil(1), [
      { type: 'menu', pane: 0, id: 'rename', focused: 4, selected: [4], generation: 3 },
    ]);
  });
});

test('a right click on a row of the selection keeps it; the choice reports the selection the menu opened with', async () => {
  await withWindow({}, async (pane) => {
    folderpane.setRows(1, rows, 1, [1, 3], 4);
    await pane.ui('click', '1', '3', '--right');
    // The host changes the rows while the menu is open: the choice still reports the snapshot.
    folderpane.setRows(1, rows, 0, [0], 5);
    await pane.ui('menu', 'Move to Trash');
    assert.deepEqual(await pane.eventsUntil(1), [
      { type: 'menu', pane: 1, id: 'trash', focused: 1, selected: [1, 3], generation: 4 },
    ]);
  });
});

test('a dismissed menu sends nothing; the next choice takes a fresh snapshot of its own pane', async () => {
  await withWindow({}, async (pane) => {
    folderpane.setRows(0, rows, 2, [2], 1);
    folderpane.setRows(1, rows, 1, [1], 2);
    await pane.ui('click', '0', '2', '--right');
    await pane.ui('menu', '--dismiss');
    await pane.ui('click', '1', '1', '--right');
    await pane.ui('menu', 'Open');
    assert.deepEqual(await pane.eventsUntil(1), [
      { type: 'menu', pane: 1, id: 'open', focused: 1, selected: [1], generation: 2 },
    ]);
  });
});

test('each pane\'s menu shows the shortcuts as key equivalents, separators taking no tag', async () => {
  await withWindow({}, async (pane) => {
    folderpane.setRows(0, rows, 0, [0], 1);
    folderpane.setRows(1, rows, 0, [0], 1);
    const cmd = 0x100000;
    for (const [p, base] of [['0', 0], ['1', 1000]]) {
      await pane.ui('click', p, '0', '--right');
      const { menu: shown } = await pane.tree();
      assert.ok(shown, 'a context menu is open');
      assert.deepEqual(shown.items.map((i) => (i.separator ? null : [i.title, i.keyEquivalent, i.modifierMask, i.tag])), [
        ['Open', 'o', cmd, base], null, ['Rename', 'F2', 0, base + 1], ['Move to Trash', 'Backspace', cmd, base + 2],
      ]);
      await pane.ui('menu', '--dismiss');
    }
  });
});

test('with more than 1000 entries each choice still reaches its own pane and entry', async () => {
  const long = Array.from({ length: 1002 }, (_, i) => ({ id: `item${i}`, label: `Item ${i}`, shortcut: '' }));
  await withWindow({ menu: [null, ...long] }, async (pane) => {
    folderpane.setRows(0, rows, 0, [0], 1);
    folderpane.setRows(1, rows, 0, [0], 2);
    const choices = [['0', 'Item 1000'], ['1', 'Item 1001'], ['1', 'Item 0'], ['0', 'Item 1']];
    for (const [p, label] of choices) {
      await pane.ui('click', p, '0', '--right');
      await pane.ui('menu', label);
    }
    const events = await pane.eventsUntil(choices.length);
    assert.deepEqual(events.map((e) => [e.pane, e.id]), [[0, 'item1000'], [1, 'item1001'], [1, 'item0'], [0, 'item1']]);
  });
});

test('close with a context menu open cancels it', async () => {
  const pane = openWindow();
  folderpane.setRows(0, rows, 0, [0], 1);
  await pane.ui('click', '0', '0', '--right');
  assert.ok((await pane.tree()).menu);
  folderpane.close();
  folderpane.close();
  folderpane.open(options(), () => {});
  try {
    assert.equal((await pane.tree()).menu, null);
  } finally {
    pane.close();
  }
});
