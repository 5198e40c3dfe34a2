// The event objects: their keys in order, what each action sends, and when they are delivered.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { SimMac } from '../../sim/js/simmac.mjs';
import { controlConnection, folderpane, nodes, options, withWindow } from './helpers.mjs';

const rows = ['a.txt', 'b.txt', 'c.txt', 'd.txt'];
const isOpen = () => {
  try {
    folderpane.focusedPane();
    return true;
  } catch {
    return false;
  }
};

test('each action sends its event, with the keys in order', async () => {
  await withWindow({}, async (pane) => {
    folderpane.setRows(0, rows, 1, [1, 3], 7);
    folderpane.setRows(1, rows, -1, [], 2);
    folderpane.setButton('cancelTransfer', 'Stop copying');
    folderpane.setButton('cancelChange', 'Stop renaming');
    const actions = [
      [['key', 'Return'], { type: 'key', pane: 0, key: 'Return', focused: 1, selected: [1, 3], generation: 7 }],
      [['click', '1', '2', '--double'], { type: 'activate', pane: 1, focused: 2, selected: [2], generation: 2 }],
      [['press', 'Stop copying'], { type: 'button', button: 'cancelTransfer' }],
      [['press', 'Stop renaming'], { type: 'button', button: 'cancelChange' }],
      [['press', 'Close'], { type: 'close' }],
      [['key', 'Escape'], { type: 'close' }],
      [['close-button'], { type: 'close' }],
      [['key', 'W', '--cmd'], { type: 'close' }],
    ];
    for (const [args, expected] of actions) {
      const before = pane.events.length;
      await pane.ui(...args);
      const [event] = (await pane.eventsUntil(before + 1)).slice(before);
      assert.deepEqual(Object.keys(event), Object.keys(expected), args.join(' '));
      assert.deepEqual(event, expected, args.join(' '));
    }
    const tree = await pane.tree();
    assert.equal(tree.hidden, false, 'the window stays open after every close event');
  });
});

test('announce shows the text as the status and logs the announcement line exactly', async () => {
  await withWindow({}, async (pane) => {
    folderpane.setStatus('Ready');
    folderpane.announce('Copied "3" files \u2014 done');
    const status = [...nodes(await pane.tree())].find((n) => n.role === 'AXStaticText' && n.label.startsWith('Copied'));
    assert.equal(status?.value, 'Copied "3" files \u2014 done');
    const lines = readFileSync(pane.mac.at('sim/log.jsonl'), 'utf8').split('\n').filter((l) => l.includes('"announce"'));
    assert.deepEqual(lines, ['{"api":"announce","text":"Copied \\"3\\" files \u2014 done","priority":90}']);
  });
});

test('a double click below the last row sends nothing', async () => {
  await withWindow({}, async (pane) => {
    folderpane.setRows(0, rows, 0, [0], 1);
    await pane.ui('click', '0', '9', '--double');
    await pane.ui('key', 'F2');
    assert.deepEqual((await pane.eventsUntil(1)).map((e) => e.type), ['key']);
  });
});

test('a rename sends the field text, its cancel sends renameCancel, a question its answer', async () => {
  await withWindow({}, async (pane) => {
    folderpane.beginRename('New name:', 'report.txt', 6);
    await pane.ui('type', 'summary');
    await pane.ui('key', 'Return');
    await pane.ui('press', 'Cancel');
    folderpane.endRename();
    folderpane.ask(4, { buttons: ['Replace', 'Keep both', 'Stop'], warning: true, message: 'Replace?', detail: '', defaultButton: 0, cancelButton: 2 });
    await pane.ui('press', 'Keep both');
    const events = await pane.eventsUntil(3);
    assert.deepEqual(events, [
      { type: 'rename', name: 'summary.txt' },
      { type: 'renameCancel' },
      { type: 'answer', id: 4, button: 1 },
    ]);
    assert.deepEqual(events.map(Object.keys), [['type', 'name'], ['type'], ['type', 'id', 'button']]);
  });
});

test('events come in the order produced, each in a later turn, also those queued before close', async () => {
  const mac = new SimMac().enter();
  try {
    const turns = [];
    let synchronous = true;
    const delivered = new Promise((resolve) => {
      folderpane.open(options(), (event) => {
        turns.push({ key: event.key, open: isOpen(), synchronous });
        // The first closes the window: the second, queued already, still comes.
        if (turns.length === 1) folderpane.close();
        if (turns.length === 2) resolve();
      });
    });
    folderpane.setRows(0, rows, 0, [0], 1);
    const control = await controlConnection(mac);
    const answers = control.send({ command: 'key', name: 'Return' }, { command: 'key', name: 'F2' });
    synchronous = false;
    await answers;
    await delivered;
    control.close();
    assert.deepEqual(turns, [
      { key: 'Return', open: true, synchronous: false },
      { key: 'F2', open: false, synchronous: false },
    ]);
  } finally {
    folderpane.close();
    mac.close();
  }
});
