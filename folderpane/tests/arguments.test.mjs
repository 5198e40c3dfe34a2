// The functions' argument checks and errors, in the order they come: the frame's TypeErrors, then
// the window's RangeErrors, then "not open"; a failed call leaves no window behind.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Worker } from 'node:worker_threads';
import { buildDir } from '../../sim/js/simmac.mjs';
import { folderpane, openWindow, options, withWindow } from './helpers.mjs';
import path from 'node:path';

const notOpen = { name: 'Error', message: 'the file browser window is not open' };
const type = (t) => ({ name: 'TypeError', message: `failed to downcast any to ${t}` });
const range = (message) => ({ name: 'RangeError', message });
const notEnough = { name: 'TypeError', message: 'not enough arguments' };
const question = (more = {}) => ({
  buttons: ['OK', 'Cancel'], warning: false, message: 'Replace?', detail: 'It exists.',
  defaultButton: 0, cancelButton: 1, ...more,
});
const questionRange = range('a question needs buttons, and its default and cancel buttons among them');
const noop = () => {};

// Each case: the call, and the error it throws while no window is open.
const withoutWindow = [
  ['raise', () => folderpane.raise(), notOpen],
  ['setLabel without arguments', () => folderpane.setLabel(), notEnough],
  ['setLabel with a string pane', () => folderpane.setLabel('0', 'x'), type('number')],
  ['setLabel with pane 2', () => folderpane.setLabel(2, 'x'), range('pane must be 0 or 1, not 2')],
  ['setLabel with pane 0.5', () => folderpane.setLabel(0.5, 'x'), range('pane must be 0 or 1, not 0.5')],
  ['setLabel with pane NaN', () => folderpane.setLabel(NaN, 'x'), range('pane must be 0 or 1, not NaN')],
  ['setLabel with pane -1e21', () => folderpane.setLabel(-1e21, 'x'), range('pane must be 0 or 1, not -1000000000000000000000')],
  ['setLabel with pane 1.0', () => folderpane.setLabel(1.0, 'x'), notOpen],
  ['setLabel with pane -0', () => folderpane.setLabel(-0, 'x'), notOpen],
  ['setLabel with a number text', () => folderpane.setLabel(0, 5), type('string')],
  ['setRows with a number row', () => folderpane.setRows(0, ['a', 1], 0, [], 0), type('string')],
  ['setRows with a string selected', () => folderpane.setRows(0, [], 0, ['1'], 0), type('number')],
  ['setRows with rows not an Array', () => folderpane.setRows(0, 'a', 0, [], 0), type('Array')],
  ['setRows without generation', () => folderpane.setRows(0, [], 0, []), notEnough],
  ['setRows', () => folderpane.setRows(1, ['a'], 0, [0], 1), notOpen],
  ['focusedRow with pane 3', () => folderpane.focusedRow(3), range('pane must be 0 or 1, not 3')],
  ['focusedRow', () => folderpane.focusedRow(0), notOpen],
  ['selectedRows', () => folderpane.selectedRows(1), notOpen],
  ['focusedPane', () => folderpane.focusedPane(), notOpen],
  ['focusList', () => folderpane.focusList(0), notOpen],
  ['announce', () => folderpane.announce('hello'), notOpen],
  ['setStatus with a number', () => folderpane.setStatus(1), type('string')],
  ['setStatus', () => folderpane.setStatus('x'), notOpen],
  ['setButton of another name', () => folderpane.setButton('close', 'x'), range('there is no button close')],
  ['setButton of another name and no label', () => folderpane.setButton('Close'), range('there is no button Close')],
  ['setButton with an undefined label', () => folderpane.setButton('cancelTransfer', undefined), type('string')],
  ['setButton with a number label', () => folderpane.setButton('cancelChange', 5), type('string')],
  ['setButton with a label', () => folderpane.setButton('cancelTransfer', 'Stop'), notOpen],
  ['setButton with null', () => folderpane.setButton('cancelChange', null), notOpen],
  ['setProgress without argument', () => folderpane.setProgress(), notEnough],
  ['setProgress with undefined', () => folderpane.setProgress(undefined), type('number')],
  ['setProgress with a string', () => folderpane.setProgress('5'), type('number')],
  ['setProgress with null', () => folderpane.setProgress(null), notOpen],
  ['setProgress with a number', () => folderpane.setProgress(5), notOpen],
  ['beginRename without stemLength', () => folderpane.beginRename('Name', 'a.txt'), notEnough],
  ['beginRename', () => folderpane.beginRename('Name', 'a.txt', 1), notOpen],
  ['focusRename', () => folderpane.focusRename(), notOpen],
  ['endRename', () => folderpane.endRename(), notOpen],
  ['ask with a string id', () => folderpane.ask('1', question()), type('number')],
  ['ask with buttons not an Array', () => folderpane.ask(1, question({ buttons: 'OK' })), type('Array')],
  ['ask with a number button', () => folderpane.ask(1, question({ buttons: ['OK', 2] })), type('string')],
  ['ask with warning not a boolean', () => folderpane.ask(1, question({ warning: 1 })), type('boolean')],
  ['ask without message', () => folderpane.ask(1, question({ message: undefined })), type('string')],
  ['ask with defaultButton a string', () => folderpane.ask(1, question({ defaultButton: '0' })), type('number')],
  ['ask with defaultButton 1.5', () => folderpane.ask(1, question({ defaultButton: 1.5 })), range('defaultButton must be a whole number, not 1.5')],
  ['ask with cancelButton -1', () => folderpane.ask(1, question({ cancelButton: -1 })), range('cancelButton must be a whole number, not -1')],
  ['ask with cancelButton Infinity', () => folderpane.ask(1, question({ cancelButton: Infinity })), range('cancelButton must be a whole number, not inf')],
  ['ask without buttons', () => folderpane.ask(1, question({ buttons: [], defaultButton: 0, cancelButton: 0 })), questionRange],
  ['ask with defaultButton past the buttons', () => folderpane.ask(1, question({ defaultButton: 2 })), questionRange],
  ['ask with cancelButton 1e30', () => folderpane.ask(1, question({ cancelButton: 1e30 })), questionRange],
  ['ask', () => folderpane.ask(-3, question()), notOpen],
  ['open without options', () => folderpane.open(), notEnough],
  ['open with three labels', () => folderpane.open(options({ labels: ['a', 'b', 'c'] }), noop), range('labels must be two strings')],
  ['open with labels not an Array', () => folderpane.open(options({ labels: 'ab' }), noop), type('Array')],
  ['open with a number label', () => folderpane.open(options({ labels: ['a', 1] }), noop), type('string')],
  ['open with menu not an Array', () => folderpane.open(options({ menu: {} }), noop), type('Array')],
  ['open with a menu item lacking shortcut', () => folderpane.open(options({ menu: [{ id: 'a', label: 'A' }] }), noop), type('string')],
  ['open with a number menu item', () => folderpane.open(options({ menu: [1] }), noop), type('object')],
  ['open without title', () => folderpane.open(options({ title: undefined }), noop), type('string')],
  ['open without progress', () => folderpane.open(options({ progress: 7 }), noop), type('string')],
  ['open without callback', () => folderpane.open(options()), notEnough],
  ['open with a callback that is no function', () => folderpane.open(options(), {}), type('function')],
];

test('every call without a window throws its error; none leaves a window', () => {
  for (const [name, call, error] of withoutWindow) {
    assert.throws(call, error, name);
    assert.throws(() => folderpane.raise(), notOpen, `${name} left a window`);
  }
  assert.equal(folderpane.close(), undefined);
});

test('the exports are the seventeen functions in order', () => {
  assert.deepEqual(Object.keys(folderpane), [
    'open', 'close', 'raise', 'setLabel', 'setRows', 'focusedRow', 'selectedRows', 'focusedPane',
    'focusList', 'announce', 'setStatus', 'setButton', 'setProgress', 'beginRename', 'focusRename',
    'endRename', 'ask',
  ]);
});

test('open refuses a second window, keeping the first', async () => {
  await withWindow({}, async () => {
    assert.throws(() => folderpane.open(options(), noop), { name: 'Error', message: 'the file browser window is already open' });
    assert.throws(() => folderpane.open(options({ labels: [] }), noop), range('labels must be two strings'));
    assert.equal(folderpane.focusedPane(), 0);
  });
});

test('a window without a content view is refused and nothing is kept', () => {
  assert.throws(() => openWindow({}, { before: (mac) => mac.setState('noContentView', true) }),
    { name: 'Error', message: 'the file browser window has no content view' });
  assert.throws(() => folderpane.raise(), notOpen);
});

test('a Worker cannot open the window, and finds none while the main thread has one', async () => {
  await withWindow({}, async () => {
    const code = `
      const { parentPort } = require('node:worker_threads');
      const pane = require(${JSON.stringify(path.join(buildDir, 'addons', 'folderpane.node'))});
      const errors = [];
      try { pane.open(${JSON.stringify(options())}, () => {}); } catch (e) { errors.push(e.message); }
      try { pane.focusedPane(); } catch (e) { errors.push(e.message); }
      pane.close();
      parentPort.postMessage(errors);`;
    const errors = await new Promise((resolve, reject) => {
      const w = new Worker(code, { eval: true });
      w.on('message', resolve);
      w.on('error', reject);
    });
    assert.deepEqual(errors, [
      'the file browser window can only be opened on the main thread',
      'the file browser window is not open',
    ]);
    assert.equal(folderpane.focusedPane(), 0, 'the Worker closed the main thread\'s window');
  });
});

test('numbers are converted as the functions say', async () => {
  await withWindow({}, async () => {
    const rows = Array.from({ length: 10 }, (_, i) => `row ${i}`);
    const cases = [
      // focused, selected, then focusedRow and selectedRows
      [2.9, [2], 2, [2]],
      [-2.9, [4], 4, [4]],
      [1e10, [3], 3, [3]],
      [NaN, [0, 3], 0, [0, 3]],
      [2, [5, 2, 9], 2, [2, 5, 9]],
      [2, [-1, 10, 2], 2, [2]],
      [12, [1, 4], 4, [1, 4]],
    ];
    for (const [focused, selected, row, rowsSelected] of cases) {
      folderpane.setRows(0, rows, focused, selected, 7);
      assert.equal(folderpane.focusedRow(0), row, `focused ${focused}, selected ${selected}`);
      assert.deepEqual(folderpane.selectedRows(0), rowsSelected, `focused ${focused}, selected ${selected}`);
    }
  });
});
