// The layout, read back from the window's tree: at the initial 900 x 700, with the rename row,
// with instructions that wrap, with the bottom buttons shown, and at the minimum size.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { folderpane, nodes, withWindow } from './helpers.mjs';

// The frames of the views that the layout places, named.
async function frames(pane) {
  const tree = await pane.tree();
  const all = [...nodes(tree)];
  const one = (role, label) => all.find((n) => n.role === role && n.label === label)?.frame;
  const scrolls = all.filter((n) => n.role === 'AXScrollArea').map((n) => n.frame);
  return {
    instructions: all.find((n) => n.role === 'AXStaticText' && n.label.startsWith('Pick'))?.frame,
    labels: [one('AXStaticText', 'This Mac'), one('AXStaticText', 'Remote')],
    scrolls,
    status: one('AXStaticText', 'Ready'),
    close: one('AXButton', 'Close'),
    progress: one('AXProgressIndicator', 'Copy progress'),
    prompt: one('AXStaticText', 'New name:'),
    cancel: one('AXButton', 'Cancel'),
    confirm: one('AXButton', 'Rename'),
    field: all.find((n) => n.role === 'AXTextField')?.frame,
    stop: one('AXButton', 'x'.repeat(80)),
  };
}

test('at 900 x 700', async () => {
  await withWindow({}, async (pane) => {
    folderpane.setStatus('Ready');
    const f = await frames(pane);
    assert.deepEqual(f.instructions, [12, 668, 876, 20]);
    assert.deepEqual(f.labels, [[12, 636, 432, 20], [456, 636, 432, 20]]);
    assert.deepEqual(f.scrolls, [[12, 88, 432, 542], [456, 88, 432, 542]]);
    assert.deepEqual(f.status, [12, 56, 876, 20]);
    assert.deepEqual(f.close, [798, 12, 90, 32]);
    assert.deepEqual(f.progress, [12, 18, 300, 20]);
  });
});

test('with the rename row, and without it again', async () => {
  await withWindow({}, async (pane) => {
    folderpane.beginRename('New name:', 'a.txt', 1);
    let f = await frames(pane);
    assert.deepEqual(f.prompt, [12, 636, 876, 20]);
    assert.deepEqual(f.cancel, [798, 604, 90, 32]);
    assert.deepEqual(f.confirm, [696, 604, 90, 32]);
    assert.deepEqual(f.field, [12, 608, 672, 24]);
    assert.deepEqual(f.labels.map((l) => l[1]), [572, 572]);
    assert.deepEqual(f.scrolls, [[12, 88, 432, 478], [456, 88, 432, 478]]);
    folderpane.endRename();
    f = await frames(pane);
    assert.deepEqual(f.scrolls, [[12, 88, 432, 542], [456, 88, 432, 542]]);
  });
});

test('wrapped instructions push the panes down, and the lists shrink to nothing at y 88', async () => {
  // 126 characters do not fit the 876 points (125 characters) of a line: two lines.
  const two = `Pick ${'x'.repeat(116)} files`;
  await withWindow({ instructions: two }, async (pane) => {
    const f = await frames(pane);
    assert.deepEqual(f.instructions, [12, 648, 876, 40]);
    assert.deepEqual(f.labels[0], [12, 616, 432, 20]);
    assert.deepEqual(f.scrolls[0], [12, 88, 432, 522]);
  });
  const many = `Pick ${'files '.repeat(1000)}`;
  await withWindow({ instructions: many }, async (pane) => {
    const f = await frames(pane);
    assert.equal(f.instructions[3] % 20, 0);
    assert.ok(f.instructions[3] > 700);
    assert.deepEqual(f.scrolls[0].slice(1), [88, 432, 0]);
    assert.deepEqual(f.close, [798, 12, 90, 32]);
  });
});

test('shown bottom buttons narrow the progress bar, at the next layout', async () => {
  await withWindow({}, async (pane) => {
    folderpane.setProgress(150);
    folderpane.setButton('cancelTransfer', 'x'.repeat(80));
    let f = await frames(pane);
    // 80 characters: 588 points, ending 12 points left of Close.
    assert.deepEqual(f.stop, [198, 12, 588, 32]);
    assert.deepEqual(f.progress, [12, 18, 174, 20]);
    const bar = [...nodes(await pane.tree())].find((n) => n.role === 'AXProgressIndicator');
    assert.deepEqual([bar.value, bar.hidden], [100, false]);
    folderpane.setButton('cancelTransfer', null);
    folderpane.setProgress(null);
    f = await frames(pane);
    assert.deepEqual(f.progress, [12, 18, 300, 20]);
  });
});

test('at the minimum size, which a smaller resize cannot go below', async () => {
  await withWindow({}, async (pane) => {
    await pane.ui('resize', '100', '100');
    const f = await frames(pane);
    assert.deepEqual(f.instructions, [12, 328, 456, 20]);
    assert.deepEqual(f.scrolls, [[12, 88, 222, 202], [246, 88, 222, 202]]);
    assert.deepEqual(f.close, [378, 12, 90, 32]);
  });
});
