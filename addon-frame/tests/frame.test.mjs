// The add-on frame's rules, driven through test_frame: registration, arguments, errors, calls,
// JsChannel, JsCallbackRef, PromiseSettler, BackgroundTask, and all of them in a Worker.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { setImmediate as nextTurn } from 'node:timers/promises';
import { Worker } from 'node:worker_threads';
import path from 'node:path';
import v8 from 'node:v8';
import vm from 'node:vm';
import { buildDir, loadAddon } from '../../sim/js/simmac.mjs';

const file = path.join(buildDir, 'addons', 'test_frame.node');
const frame = loadAddon('test_frame');
v8.setFlagsFromString('--expose-gc');
const gc = vm.runInNewContext('gc');

const exportOrder = [
  'readArg', 'readProperty', 'throwError', 'callFunction', 'queueFromThreads', 'queueHere',
  'queueThrow', 'holdChannel', 'keepChannel', 'releaseChannel', 'settleFromThread',
  'dropRefOnThread', 'callRefFromThread', 'background', 'makeCounter', 'liveCounters', 'flood',
  'floodStats', 'uvLoop', 'unexpectedStatus', 'readRefOffThread', 'spinUntilTorn', 'spinState',
  'defaultLoop', 'throwAfterCall', 'watchTeardown', 'teardownState', 'startSlot', 'stopSlot',
  'slotState', 'queueThenDrop',
];

// Runs `script` (CommonJS, with `frame` loaded) in a fresh node; returns its output and status.
function runChild(script, nodeArgs = []) {
  const source = `const frame = require(${JSON.stringify(file)});\n${script}`;
  return spawnSync(process.execPath, [...nodeArgs, '-e', source], { encoding: 'utf8', timeout: 30000 });
}

// Collects `count` calls, resolving with their arguments once all have come.
function collector(count) {
  const calls = [];
  let done;
  const all = new Promise((resolve) => { done = resolve; });
  const fn = (...args) => {
    calls.push(args);
    if (calls.length === count) done(calls);
  };
  return { fn, calls, all };
}

// Keeps the loop alive (as an add-on's own handle would) while `body` awaits the frame.
async function holdingLoop(body) {
  const id = frame.keepChannel();
  try {
    return await body();
  } finally {
    frame.releaseChannel(id);
  }
}

async function collected(register) {
  let gone = false;
  const registry = new FinalizationRegistry(() => { gone = true; });
  register(registry);
  while (!gone) {
    await nextTurn();
    gc();
  }
}

test('registration sets every function in order and returns the exports object', () => {
  assert.deepEqual(Object.keys(frame), exportOrder);
  for (const key of exportOrder) assert.equal(typeof frame[key], 'function');
});

test('registration stops at the first function that cannot be set, exception pending', () => {
  const refusal = new Error('setter refused');
  const exports = Object.defineProperty({}, 'throwError', { set() { throw refusal; }, enumerable: true });
  const module = { exports };
  assert.throws(() => process.dlopen(module, file), (e) => e === refusal);
  assert.equal(module.exports, exports);
  assert.deepEqual(Reflect.ownKeys(exports), ['throwError', 'readArg', 'readProperty']);
});

// [expected type, a value that passes, what the frame gives back, values that fail]
const downcasts = [
  ['number', 1.5, 1.5, ['1.5', null, undefined, {}, 1n]],
  ['string', 'héllo ☃ \u0000 end', 'héllo ☃ \u0000 end', [1, null, Symbol('s'), {}]],
  ['boolean', false, false, [0, 'true', null]],
  ['object', { a: 1 }, null, [null, undefined, 'x', () => {}]],
  ['Array', [1, 2], null, [{ length: 0 }, 'ab', new Uint8Array(2)]],
  ['function', () => 1, null, [{}, null, 'f']],
  ['Buffer', Buffer.from([1, 2, 3]), Buffer.from([1, 2, 3]), [[1, 2, 3], 'abc', new ArrayBuffer(3), null]],
];

test('arguments: each type is read, missing positions and wrong types throw TypeError', () => {
  for (const [type, good, echo, bads] of downcasts) {
    const result = frame.readArg(type, good, 'ignored', 'also ignored');
    if (echo === null) assert.equal(result, good, type);
    else assert.deepEqual(result, echo, type);
    assert.throws(() => frame.readArg(type), { name: 'TypeError', message: 'not enough arguments' }, type);
    for (const bad of bads)
      assert.throws(() => frame.readArg(type, bad),
        (e) => e instanceof TypeError && e.message === `failed to downcast any to ${type}`, `${type} ${String(bad)}`);
  }
  assert.throws(() => frame.readArg(), { name: 'TypeError', message: 'not enough arguments' });
});

test('a Buffer argument may be any typed array or DataView, read as its bytes', () => {
  const floats = new Float64Array([1]);
  assert.deepEqual(frame.readArg('Buffer', floats), Buffer.from(floats.buffer));
  const view = new DataView(new Uint8Array([9, 8, 7, 6]).buffer, 1, 2);
  assert.deepEqual(frame.readArg('Buffer', view), Buffer.from([8, 7]));
  assert.deepEqual(frame.readArg('Buffer', Buffer.alloc(0)), Buffer.alloc(0));
});

test('properties are read with the same downcasts; a throwing getter propagates', () => {
  for (const [type, good, echo, bads] of downcasts) {
    const result = frame.readProperty(type, { p: good }, 'p');
    if (echo === null) assert.equal(result, good, type);
    else assert.deepEqual(result, echo, type);
    for (const bad of [...bads, undefined])
      assert.throws(() => frame.readProperty(type, { p: bad }, 'p'),
        (e) => e instanceof TypeError && e.message === `failed to downcast any to ${type}`, type);
  }
  const thrown = new RangeError('getter says no');
  assert.throws(() => frame.readProperty('number', { get p() { throw thrown; } }, 'p'), (e) => e === thrown);
});

test('thrown errors carry the class and the exact text', () => {
  for (const [kind, cls] of [['Error', Error], ['TypeError', TypeError], ['RangeError', RangeError]]) {
    assert.throws(() => frame.throwError(kind, 'not running'),
      (e) => Object.getPrototypeOf(e) === cls.prototype && e.message === 'not running', kind);
  }
});

test('calling JavaScript: this is undefined, arguments pass, a throw stays pending to the caller', () => {
  const seen = [];
  const result = frame.callFunction(function (...args) { seen.push(this, ...args); return 42; }, 'a', 2);
  assert.equal(result, 42);
  assert.deepEqual(seen, [undefined, 'a', 2]);
  const thrown = { reason: 'callee threw' };
  assert.throws(() => frame.callFunction(() => { throw thrown; }), (e) => e === thrown);
});

test('a throw while an exception is pending keeps the first exception, and a settle step rejects with it', () => {
  // A fresh node: an unhandled rejection or an uncaught exception would show in its output.
  const run = runChild(`
    process.on('unhandledRejection', (reason) => console.log('unhandled: ' + (reason.cause?.message ?? reason)));
    process.on('uncaughtException', (e) => console.log('uncaught: ' + e.message));
    const first = (where) => () => { throw new Error('first in ' + where); };
    try { frame.throwAfterCall('call', first('call')); } catch (e) { console.log('threw: ' + e.message); }
    const id = frame.keepChannel();
    Promise.allSettled(['settle', 'background'].map((where) => frame.throwAfterCall(where, first(where))))
      .then((outcomes) => {
        for (const o of outcomes) console.log(o.status + ': ' + o.reason?.message);
        setTimeout(() => frame.releaseChannel(id), 50);
      });`, ['--force-node-api-uncaught-exceptions-policy=true']);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stdout, [
    'threw: first in call',
    'rejected: first in settle',
    'rejected: first in background',
    '',
  ].join('\n'));
});

test('JsChannel: closures from 8 native threads all run on the JavaScript thread, each thread in order, later', async () => {
  const threads = 8, perThread = 2000;
  const { fn, calls, all } = collector(threads * perThread);
  frame.queueFromThreads(threads, perThread, fn);
  assert.equal(calls.length, 0, 'no closure runs before the call returns');
  await all;
  const next = new Array(threads).fill(0);
  for (const [thread, index, onJsThread] of calls) {
    assert.equal(index, next[thread]++, `thread ${thread} out of order`);
    assert.equal(onJsThread, true);
  }
  assert.deepEqual(next, new Array(threads).fill(perThread));
});

test('JsChannel: closures queued on the JavaScript thread run in order in a later turn', async () => {
  const { fn, calls, all } = collector(5);
  frame.queueHere(fn, 5);
  await Promise.resolve();
  assert.equal(calls.length, 0);
  assert.deepEqual(await all, [[0], [1], [2], [3], [4]]);
});

test('JsChannel: a closure\'s exception becomes a fresh unhandled rejection whose cause holds it', () => {
  const run = runChild(`
    process.on('unhandledRejection', (reason, promise) => {
      console.log(JSON.stringify({ error: reason instanceof Error, message: reason.message, cause: reason.cause,
        isPromise: promise instanceof Promise }));
    });
    process.on('uncaughtException', () => console.log('uncaught'));
    frame.queueThrow({ code: 7 }, 'reject');`);
  assert.equal(run.status, 0, run.stderr);
  const seen = JSON.parse(run.stdout);
  assert.deepEqual(seen, { error: true, message: 'uncaught exception in a queued native callback', cause: { code: 7 }, isPromise: true });
});

test('JsChannel: with the leave-pending option the exception goes to the host unchanged', () => {
  const run = runChild(`
    process.on('unhandledRejection', () => console.log('rejection'));
    process.on('uncaughtException', (e) => console.log(JSON.stringify(e)));
    frame.queueThrow({ code: 8 }, 'pending');`, ['--force-node-api-uncaught-exceptions-policy=true']);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stdout, '{"code":8}\n');
});

test('JsChannel: a live handle keeps the event loop alive until it is dropped', () => {
  // [what the child does, what it must print]
  const cases = [
    ['frame.holdChannel(200, () => console.log("ran"));', 'ran\n'],
    ['const id = frame.keepChannel(); setTimeout(() => { frame.releaseChannel(id); console.log("released"); }, 50);', 'released\n'],
    ['frame.holdChannel(50); console.log("held");', 'held\n'],
    // A closure queued before the last handle was dropped, on the JavaScript thread, still runs.
    ['frame.queueThenDrop(() => console.log("ran"));', 'ran\n'],
    // Dropping one handle leaves the loop held by the other.
    ['frame.holdChannel(200, () => console.log("ran")); frame.releaseChannel(frame.keepChannel());', 'ran\n'],
    ['frame.dropRefOnThread(() => {}); frame.settleFromThread("resolve", "x"); console.log("idle");', 'idle\n'],
  ];
  for (const [script, output] of cases) {
    const run = runChild(script);
    assert.equal(run.error, undefined, `${script} did not end`);
    assert.equal(run.status, 0, run.stderr);
    assert.equal(run.stdout, output, script);
  }
});

test('PromiseSettler: settled from a native thread, and rejected when dropped unsettled', async () => {
  await holdingLoop(async () => {
    assert.equal(await frame.settleFromThread('resolve', 'done'), 'done');
    await assert.rejects(frame.settleFromThread('reject', 'no luck'), (e) => e instanceof Error && e.message === 'no luck');
    for (const mode of ['drop', 'dropHere'])
      await assert.rejects(frame.settleFromThread(mode, ''),
        (e) => e instanceof Error && e.message === 'the promise was dropped without being settled', mode);
  });
});

test('JsCallbackRef: dropped on a native thread it is released on the JavaScript thread', async () => {
  await holdingLoop(() => collected((registry) => {
    const fn = () => {};
    registry.register(fn, 'fn');
    frame.dropRefOnThread(fn);
  }));
});

test('JsCallbackRef: moved to a native thread and back, it is called there and released', async () => {
  let got;
  await collected((registry) => {
    const fn = (text) => { got = text; };
    registry.register(fn, 'fn');
    frame.callRefFromThread(fn, 'back home');
  });
  assert.equal(got, 'back home');
});

test('BackgroundTask: work on the worker pool settles the promise on the JavaScript thread', async () => {
  assert.deepEqual(await frame.background('resolve', 100), { sum: 5050, offThread: true });
  await assert.rejects(frame.background('reject', 100), (e) => e instanceof RangeError && e.message === 'sum 5050');
});

test('a function with native state frees it when the function is collected', async () => {
  const before = frame.liveCounters();
  await collected((registry) => {
    const counter = frame.makeCounter(10);
    registry.register(counter, 'counter');
    assert.equal(frame.liveCounters(), before + 1);
    assert.deepEqual([counter(), counter(), counter.name], [11, 12, 'counter']);
  });
  while (frame.liveCounters() !== before) {
    await nextTurn();
    gc();
  }
});

// The same rules inside a worker_threads Worker, which has an environment of its own.
const workerScript = `
  const { parentPort } = require('node:worker_threads');
  const frame = require(${JSON.stringify(file)});
  const result = { uvLoop: frame.uvLoop() };
  const held = frame.keepChannel(); // settlers do not hold the loop; the add-on's handle does
  (async () => {
    const calls = [];
    await new Promise((resolve) => frame.queueFromThreads(8, 200, (t, i, onJs) => {
      calls.push([t, i, onJs]);
      if (calls.length === 1600) resolve();
    }));
    const next = new Array(8).fill(0);
    result.ordered = calls.every(([t, i, onJs]) => onJs && i === next[t]++);
    result.resolved = await frame.settleFromThread('resolve', 'in worker');
    result.dropped = await frame.settleFromThread('drop', '').catch((e) => e.message);
    result.background = await frame.background('resolve', 10);
    result.called = await new Promise((resolve) => frame.callRefFromThread(resolve, 'called back'));
    try { frame.readArg('Array', {}); } catch (e) { result.downcast = e instanceof TypeError && e.message; }
    parentPort.postMessage(result);
    frame.releaseChannel(held);
  })();`;

test('in a worker_threads Worker every rule holds with its own environment', async () => {
  const worker = new Worker(workerScript, { eval: true });
  const [result, code] = await Promise.all([
    new Promise((resolve, reject) => { worker.once('message', resolve); worker.once('error', reject); }),
    new Promise((resolve) => worker.once('exit', resolve)),
  ]);
  assert.equal(code, 0);
  assert.notEqual(result.uvLoop, frame.uvLoop(), 'each environment has its own loop');
  assert.equal(frame.uvLoop(), frame.uvLoop());
  assert.equal(frame.uvLoop(), frame.defaultLoop(), "the main thread's loop is the host's default loop");
  assert.deepEqual({ ...result, uvLoop: undefined }, {
    uvLoop: undefined,
    ordered: true,
    resolved: 'in worker',
    dropped: 'the promise was dropped without being settled',
    background: { sum: 55, offThread: true },
    called: 'called back',
    downcast: 'failed to downcast any to Array',
  });
});

test('a Worker torn down with closures still queued drops them unrun; later queueing fails quietly', async () => {
  const worker = new Worker(`
    const { parentPort } = require('node:worker_threads');
    const frame = require(${JSON.stringify(file)});
    frame.flood();
    setTimeout(() => parentPort.postMessage('flooding'), 20);`, { eval: true });
  await new Promise((resolve) => worker.once('message', resolve));
  await worker.terminate();
  while (frame.floodStats().finished === 0) await new Promise((resolve) => setTimeout(resolve, 10));
  const stats = frame.floodStats();
  assert.equal(stats.refused, 1, 'the flooding thread stops at the first refusal');
  assert.ok(stats.ran > 0, 'closures ran before the teardown');
  assert.equal(stats.ran + stats.dropped, stats.accepted, JSON.stringify(stats));
});

test('a Worker terminated while a closure runs unwinds the closure; the process goes on', async () => {
  const worker = new Worker(`
    const frame = require(${JSON.stringify(file)});
    frame.spinUntilTorn();`, { eval: true });
  while (frame.spinState().started === 0) await new Promise((resolve) => setTimeout(resolve, 5));
  await worker.terminate();
  assert.deepEqual(frame.spinState(), { started: 1, unwound: 1 });
});

test('teardown hooks run once per environment, on its JavaScript thread, for a Worker that ends and one terminated', async () => {
  const ends = new Worker(`require(${JSON.stringify(file)}).watchTeardown();`, { eval: true });
  await new Promise((resolve) => ends.once('exit', resolve));
  assert.deepEqual(frame.teardownState(), { runs: 1, onJsThread: 1 });
  const spins = frame.spinState().started;
  const terminated = new Worker(`
    const frame = require(${JSON.stringify(file)});
    frame.watchTeardown();
    frame.spinUntilTorn();`, { eval: true });
  while (frame.spinState().started === spins) await new Promise((resolve) => setTimeout(resolve, 5));
  await terminated.terminate();
  assert.deepEqual(frame.teardownState(), { runs: 2, onJsThread: 2 });
});

test('InstanceSlot: an environment that goes stops the instance it started, never another\'s', async () => {
  const worker = (body) => new Worker(`
    const { parentPort } = require('node:worker_threads');
    const frame = require(${JSON.stringify(file)});
    ${body}`, { eval: true });
  const exited = (w) => new Promise((resolve) => w.once('exit', resolve));
  const message = (w) => new Promise((resolve) => w.once('message', resolve));
  const { ended } = frame.slotState();

  await exited(worker('frame.startSlot();'));
  assert.deepEqual(frame.slotState(), { running: false, startedHere: false, ended: ended + 1 });

  // A Worker that found the main thread's instance running leaves it so.
  frame.startSlot();
  const refused = worker(`
    try { frame.startSlot(); } catch (e) { parentPort.postMessage(e.message); }`);
  const [refusal] = await Promise.all([message(refused), exited(refused)]);
  assert.equal(refusal, 'already running');
  assert.deepEqual(frame.slotState(), { running: true, startedHere: true, ended: ended + 1 });
  frame.stopSlot();

  // So does a Worker that started and stopped an instance of its own before the main thread
  // started this one: its stop hook is registered, but not for this instance.
  const earlier = worker(`
    frame.startSlot();
    frame.stopSlot();
    parentPort.postMessage('stopped');
    parentPort.once('message', () => parentPort.close());`);
  await message(earlier);
  frame.startSlot();
  earlier.postMessage('end');
  await exited(earlier);
  assert.deepEqual(frame.slotState(), { running: true, startedHere: true, ended: ended + 3 });
  frame.stopSlot();
  assert.deepEqual(frame.slotState(), { running: false, startedHere: false, ended: ended + 4 });
});

test('a broken invariant ends the process at once with its description on standard error', () => {
  // [what the child does, the description]
  const cases = [
    ['frame.unexpectedStatus();', 'Node-API call napi_get_value_double failed with napi_number_expected'],
    ['frame.readRefOffThread(() => {});', 'JsCallbackRef read off the JavaScript thread of its environment'],
  ];
  for (const [script, description] of cases) {
    const run = runChild(`${script} console.log('went on');`);
    assert.equal(run.stdout, '', script);
    assert.equal(run.stderr, `${description}\n`, script);
    assert.equal(run.signal, 'SIGABRT', script);
  }
});
