// The rename row (its selected range, the Escape key equivalent, focus when it goes) and
// questions (their key equivalents, one at a time, and what close does to them).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { find, folderpane, options, withWindow } from './helpers.mjs';

const field = (tree) => find(tree, 'AXTextField');

test('beginRename selects the stem, counted in UTF-16 units', async () => {
  await withWindow({}, async (pane) => {
    const cases = [
      ['report.txt', 6, [0, 6]],
      ['report.txt', 99, [0, 10]],
      ['\u{1F600}b.txt', 3, [0, 3]],
      ['\u{1F600}b.txt', 99, [0, 7]],
      ['', 5, [0, 0]],
    ];
    for (const [name, stem, selection] of cases) {
      folderpane.beginRename('New name:', name, stem);
      const f = field(await pane.tree());
      assert.deepEqual([f.value, f.selection, f.focused, f.label], [name, selection, true, 'New name:'], name);
    }
  });
});

test('Escape belongs to the rename Cancel button while the row is shown, to Close otherwise', async () => {
  await withWindow({}, async (pane) => {
    assert.deepEqual((await pane.tree()).keyEquivalents, { Escape: 'Close', Return: null });
    folderpane.beginRename('New name:', 'a.txt', 1);
    assert.deepEqual((await pane.tree()).keyEquivalents, { Escape: 'Cancel', Return: null });
    await pane.ui('key', 'Escape');
    folderpane.endRename();
    assert.deepEqual((await pane.tree()).keyEquivalents, { Escape: 'Close', Return: null });
    await pane.ui('key', 'Escape');
    assert.deepEqual(await pane.eventsUntil(2), [{ type: 'renameCancel' }, { type: 'close' }]);
  });
});

test('endRename while the field is edited moves focus to the list that had it last', async () => {
  await withWindow({}, async (pane) => {
    folderpane.focusList(1);
    folderpane.beginRename('New name:', 'a.txt', 1);
    await pane.ui('type', 'b');
    assert.equal(folderpane.focusedPane(), -1);
    folderpane.endRename();
    assert.equal(folderpane.focusedPane(), 1);
    assert.equal(field(await pane.tree()).hidden, true);
    folderpane.beginRename('New name:', 'a.txt', 1);
    folderpane.focusList(0);
    folderpane.focusRename();
    assert.equal(folderpane.focusedPane(), -1);
  });
});

const question = (more = {}) => ({
  buttons: ['Replace', 'Keep both', 'Stop'], warning: false, message: 'Replace "a.txt"?',
  detail: 'An item of that name exists.', defaultButton: 0, cancelButton: 2, ...more,
});

test('a question shows its buttons with Return and Escape, and answers with the button pressed', async () => {
  await withWindow({}, async (pane) => {
    folderpane.ask(-3, question());
    const { sheet } = await pane.tree();
    assert.equal(sheet.message, 'Replace "a.txt"?');
    assert.equal(sheet.detail, 'An item of that name exists.');
    assert.deepEqual(sheet.buttons.map((b) => [b.title, b.keyEquivalent]), [
      ['Replace', 'Return'], ['Keep both', ''], ['Stop', 'Escape'],
    ]);
    assert.throws(() => folderpane.ask(2, question()), { name: 'Error', message: 'the file browser window is already asking a question' });
    await pane.ui('key', 'Return');
    folderpane.ask(5e9, question());
    await pane.ui('key', 'Escape');
    folderpane.ask(7, question({ defaultButton: 1, cancelButton: 1 }));
    const same = (await pane.tree()).sheet;
    assert.deepEqual(same.buttons.map((b) => b.keyEquivalent), ['', 'Escape', '']);
    await pane.ui('press', 'Keep both');
    assert.deepEqual(await pane.eventsUntil(3), [
      { type: 'answer', id: 0, button: 0 },
      { type: 'answer', id: 4294967295, button: 2 },
      { type: 'answer', id: 7, button: 1 },
    ]);
  });
});

test('close while a question is shown ends it without an answer; a second close does nothing', async () => {
  await withWindow({}, async (pane) => {
    folderpane.ask(1, question());
    folderpane.close();
    folderpane.close();
    assert.throws(() => folderpane.ask(1, question()), { message: 'the file browser window is not open' });
    // Events are delivered in order: one of a new window comes after any answer queued before.
    const later = [];
    folderpane.open(options(), (e) => later.push(e));
    await pane.ui('key', 'Return');
    await pane.mac.until(() => later.length === 1, { what: 'the new window\'s event' });
    assert.deepEqual(pane.events, []);
  });
});
