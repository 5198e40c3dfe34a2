// Keys in a focused list: named keys come as "key" events, the rest take AppKit's way (arrows
// move the selection, the application's shortcuts reach the main menu).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { folderpane, withWindow } from './helpers.mjs';

const rows = ['a.txt', 'b.txt', 'c.txt', 'd.txt', 'e.txt'];

// `zolsim ui key` arguments, and the "key" they send (null: none).
const keys = [
  [['C', '--cmd'], 'Cmd+C'],
  [['C', '--shift', '--cmd'], 'Shift+Cmd+C'],
  [['N', '--ctrl', '--option', '--shift', '--cmd'], 'Ctrl+Option+Shift+Cmd+N'],
  [['Return'], 'Return'],
  [['Return', '--shift'], 'Shift+Return'],
  [['Enter'], 'Return'],
  [['F2', '--option'], 'Option+F2'],
  [['Delete'], 'Delete'],
  [['Backspace'], 'Backspace'],
  [['Backspace', '--cmd'], 'Cmd+Backspace'],
  [['Down'], null],
  [['Down', '--cmd'], 'Cmd+Down'],
  [['Up', '--cmd'], 'Cmd+Up'],
  [['1', '--cmd'], null],
  [['X'], null],
  [['Q', '--cmd'], null],
  [['H', '--option', '--cmd'], null],
  // The key at the position of C on a Cyrillic layout.
  [['C', '--cmd', '--chars', 'с'], 'Cmd+C'],
  [['C', '--cmd', '--code', '18', '--chars', 'с'], null],
];

test('keys in a focused list, each named as the notation says or passed on', async () => {
  await withWindow({}, async (pane) => {
    folderpane.setRows(0, rows, 0, [0], 5);
    for (const [args, key] of keys) {
      const before = pane.events.length;
      await pane.ui('key', ...args);
      // F2 after every key: a key that sends nothing is followed directly by F2's event.
      await pane.ui('key', 'F2');
      const sent = (await pane.eventsUntil(before + 1)).slice(before);
      const expected = key === null ? ['F2'] : [key, 'F2'];
      await pane.eventsUntil(before + expected.length);
      assert.deepEqual(pane.events.slice(before).map((e) => e.key), expected, args.join(' '));
      assert.equal(sent[0].pane, 0);
    }
    // Down alone moved the selection; Cmd+Q and Option+Cmd+H reached the main menu.
    assert.equal(folderpane.focusedRow(0), 1);
    assert.deepEqual(pane.mac.log('mainMenu').map((r) => r.item), ['Quit', 'Hide Others']);
  });
});

test('the other list reports its own pane', async () => {
  await withWindow({}, async (pane) => {
    folderpane.setRows(1, rows, 3, [3], 9);
    folderpane.focusList(1);
    assert.equal(folderpane.focusedPane(), 1);
    await pane.ui('key', 'Return');
    assert.deepEqual(await pane.eventsUntil(1), [
      { type: 'key', pane: 1, key: 'Return', focused: 3, selected: [3], generation: 9 },
    ]);
  });
});

test('Cmd+A selects every row, then reports it with every row selected', async () => {
  await withWindow({}, async (pane) => {
    folderpane.setRows(0, rows, 1, [1], 2);
    await pane.ui('key', 'A', '--cmd');
    const [event] = await pane.eventsUntil(1);
    assert.equal(event.key, 'Cmd+A');
    assert.deepEqual(event.selected, [0, 1, 2, 3, 4]);
    assert.deepEqual(folderpane.selectedRows(0), [0, 1, 2, 3, 4]);
  });
});

test('Cmd+W closes whatever has focus; Command keys elsewhere are not the lists\'', async () => {
  await withWindow({}, async (pane) => {
    folderpane.setRows(0, rows, 0, [0], 1);
    folderpane.beginRename('New name:', 'a.txt', 1);
    assert.equal(folderpane.focusedPane(), -1);
    await pane.ui('key', 'C', '--cmd');
    await pane.ui('key', 'W', '--cmd');
    assert.deepEqual(await pane.eventsUntil(1), [{ type: 'close' }]);
  });
});

test('minimize, then raise brings the window back as the key window', async () => {
  await withWindow({}, async (pane) => {
    await pane.ui('minimize');
    assert.equal((await pane.tree()).miniaturized, true);
    folderpane.raise();
    const tree = await pane.tree();
    assert.deepEqual([tree.miniaturized, tree.key, tree.active], [false, true, true]);
  });
});
