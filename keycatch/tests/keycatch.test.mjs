// keycatch as the host uses it: against a stand-in grabber (this test listening on the grabber
// socket, to write any stream it likes) and against rootwarden with the simulated keyboards.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync } from 'node:fs';
import net from 'node:net';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { SimMac, buildDir, loadAddon } from '../../sim/js/simmac.mjs';
import { addDevice, deviceStates, grabberSocket, postValue, signNode, startGrabber, startHidd } from '../../sim/js/keyboard.mjs';

const keycatch = loadAddon('keycatch');
const addonPath = (name) => path.join(buildDir, 'addons', `${name}.node`);

/** A simulated Mac that this process lives in, with a stand-in grabber listening. */
async function withFakeGrabber(body) {
  const mac = new SimMac().enter();
  mkdirSync(mac.at('private/var/run'), { recursive: true });
  const peers = [];
  const server = net.createServer((socket) => {
    socket.gone = false;
    socket.on('close', () => (socket.gone = true));
    socket.on('error', () => {});
    peers.push(socket);
  });
  await new Promise((resolve) => server.listen(mac.at(grabberSocket), resolve));
  try {
    await body({ mac, peers });
  } finally {
    keycatch.stop();
    await new Promise((resolve) => server.close(resolve));
    for (const p of peers) p.destroy();
    mac.close();
  }
}

function collector() {
  const events = [];
  const onEvent = (e) => events.push(e);
  return { events, onEvent };
}

// The threads of this process: the reader and each permission probe run on one of their own.
const threads = () => readdirSync('/proc/self/task').length;

/** Blocks this thread, so that nothing posted to it runs meanwhile, until `predicate()` holds. */
function blockUntil(predicate, what) {
  const end = Date.now() + 5000;
  while (!predicate()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 2);
  }
}

/** Asks checkPermission once; its answers once the first has come and its probe thread has ended,
 *  after which the probe queues nothing more. */
async function probe(mac) {
  const before = threads();
  const answers = [];
  await new Promise((resolve) => keycatch.checkPermission((allowed) => {
    answers.push(allowed);
    resolve();
  }));
  await mac.until(() => threads() <= before, { what: 'the probe thread to end' });
  return answers;
}

/** Resolves once everything that keycatch has posted to this thread so far has run: a probe's
 *  answer comes behind it, through the environment's one ordered queue. */
const drained = (mac) => probe(mac);

/** checkPermission's answers, all of them: a later probe's answer comes behind any other. */
async function checkPermission(mac) {
  const answers = await probe(mac);
  await drained(mac);
  return answers;
}

test('the exports are start, stop and checkPermission, in this order', () => {
  assert.deepEqual(Object.keys(keycatch), ['start', 'stop', 'checkPermission']);
});

test('argument faults throw the frame\'s TypeError, also while started', () =>
  withFakeGrabber(async ({ mac }) => {
    const check = () => {
      assert.throws(() => keycatch.start(), { name: 'TypeError', message: 'not enough arguments' });
      assert.throws(() => keycatch.start(42), { name: 'TypeError', message: 'failed to downcast any to function' });
      assert.throws(() => keycatch.checkPermission(), { name: 'TypeError', message: 'not enough arguments' });
      assert.throws(() => keycatch.checkPermission('x'), { name: 'TypeError', message: 'failed to downcast any to function' });
    };
    check();
    assert.equal(keycatch.stop(), undefined);
    assert.equal(keycatch.start(() => {}), undefined);
    check();
    assert.throws(() => keycatch.start(() => {}), { name: 'Error', message: 'already running' });
    assert.equal(keycatch.stop(), undefined);
    assert.equal(keycatch.stop(), undefined);
    void mac;
  }));

test('start without a daemon throws and leaves the add-on stopped', async () => {
  const mac = new SimMac().enter();
  try {
    assert.throws(() => keycatch.start(() => {}), (e) => e instanceof Error && /keyboard grabber/.test(e.message));
    mkdirSync(mac.at('private/var/run'), { recursive: true });
    const server = net.createServer(() => {});
    await new Promise((resolve) => server.listen(mac.at(grabberSocket), resolve));
    keycatch.start(() => {});
    keycatch.stop();
    await new Promise((resolve) => server.close(resolve));
  } finally {
    mac.close();
  }
});

test('the reader takes every accepted form, filters by page and names each type', () =>
  withFakeGrabber(async ({ mac, peers }) => {
    const { events, onEvent } = collector();
    keycatch.start(onEvent);
    await mac.until(() => peers.length === 1, { what: 'the connection' });
    // [a part of the stream, how many events it gives]
    const parts = [
      ['{"usage_page":7,"usage":4,"int_value":1}', 1],
      ['{"usage_page":7,"usage":4,"int_value":0}', 1], // back to back
      [' \n\t\r{"usage":5,"int_value":-3,"usage_page":7}', 1], // whitespace, another member order
      ['{"usage_page":7,"extra":{"deep":[1,2,{"usage":9}]},"usage":6,"int_value":2,"more":"x"}', 1],
      ['[7,7,1]', 1],
      ['{"usage_page":7,"usage":1,"int_value":1}', 0], // ErrorRollOver
      ['{"usage_page":7,"usage":4294967295,"int_value":1}', 0],
      ['{"usage_page":7,"usage":0,"int_value":1}', 1],
      ['{"usage_page":12,"usage":233,"int_value":1}', 1],
      ['{"usage_page":255,"usage":3,"int_value":0}', 1],
      ['{"usage_page":65281,"usage":4294967295,"int_value":9223372036854775807}', 1],
      ['{"usage_page":8,"usage":1,"int_value":1}', 0], // LEDs
      ['{"usage_page":1,"usage":6,"int_value":1}', 0],
      ['{"usage_page":65280,"usage":4,"int_value":1}', 0],
      ['{"usage_page":7,"usage":8,"int_value":-9223372036854775808}\n', 1],
    ];
    const stream = parts.map(([text]) => text).join('');
    // The events given by the parts wholly within the first `length` bytes.
    const eventsWithin = (length) => {
      let end = 0;
      let count = 0;
      for (const [text, given] of parts) {
        end += text.length;
        if (end <= length) count += given;
      }
      return count;
    };
    // In pieces, as a socket may deliver it: each piece goes out only once every event of the
    // parts already written whole has come, so the reader has taken those and reads on from there.
    for (let i = 0; i < stream.length; i += 7) {
      const count = eventsWithin(i);
      await mac.until(() => events.length >= count, { what: `the events of the first ${i} bytes` });
      peers[0].write(stream.slice(i, i + 7));
    }
    const expected = [
      { type: 'hid', keyCode: 4, released: false },
      { type: 'hid', keyCode: 4, released: true },
      { type: 'hid', keyCode: 5, released: false },
      { type: 'hid', keyCode: 6, released: false },
      { type: 'hid', keyCode: 7, released: false },
      { type: 'hid', keyCode: 0, released: false },
      { type: 'hidConsumer', keyCode: 233, released: false },
      { type: 'appleVendorTopCase', keyCode: 3, released: true },
      { type: 'appleVendorKeyboard', keyCode: 4294967295, released: false },
      { type: 'hid', keyCode: 8, released: false },
    ];
    await mac.until(() => events.length === expected.length, { what: 'the events' });
    assert.deepEqual(events, expected);
    for (const e of events) assert.deepEqual(Object.keys(e), ['type', 'keyCode', 'released']);
  }));

test('a value that is not a message ends the reader quietly; the add-on stays started', async () => {
  const broken = [
    '{"usage_page":7.0,"usage":4,"int_value":1}', '{"usage_page":7,"usage":4294967296,"int_value":1}',
    '{"usage_page":7,"usage":"4","int_value":1}', '{"usage_page":7,"usage":4}',
    '{"usage_page":7,"usage":4,"usage":4,"int_value":1}', '[7,4]', '[7,4,1,1]', 'null', 'x',
    '{"usage_page":7,"usage":4,"int_value":9223372036854775808}',
  ];
  for (const bad of broken) {
    await withFakeGrabber(async ({ mac, peers }) => {
      const { events, onEvent } = collector();
      const before = threads();
      keycatch.start(onEvent);
      await mac.until(() => peers.length === 1, { what: 'the connection' });
      peers[0].write(`[7,4,1]${bad}[7,5,1]`);
      await mac.until(() => events.length === 1, { what: 'the first event' });
      await mac.until(() => threads() <= before, { what: 'the reader to end' });
      await drained(mac);
      assert.deepEqual(events, [{ type: 'hid', keyCode: 4, released: false }], bad);
      assert.throws(() => keycatch.start(() => {}), { message: 'already running' });
      keycatch.stop();
      await mac.until(() => peers[0].gone, { what: 'the close' });
    });
  }
});

test('a value far larger than any message ends the reader after a bounded amount of input', async () => {
  const threads = () => readdirSync('/proc/self/task').length;
  // [what, what comes first, the byte repeated after it without end]
  const oversized = [
    ['digits without end', '{"usage_page":', '7'],
    ['a string without end in an unknown member', '{"usage_page":7,"x":"', 'a'],
  ];
  for (const [what, head, filler] of oversized) {
    await withFakeGrabber(async ({ mac, peers }) => {
      const { events, onEvent } = collector();
      const before = threads();
      const rss = process.memoryUsage.rss();
      keycatch.start(onEvent);
      await mac.until(() => peers.length === 1, { what: 'the connection' });
      const readerRuns = () => threads() > before;
      peers[0].write(`[7,4,1]${head}`);
      const chunk = Buffer.alloc(1 << 20, filler);
      let written = 0;
      while (readerRuns() && written < 64 * chunk.length) {
        peers[0].write(chunk);
        written += chunk.length;
        await mac.until(() => peers[0].writableLength === 0 || !readerRuns(), { timeout: 20000, what: 'the reader' });
      }
      assert.equal(readerRuns(), false, `${what}: the reader ended`);
      assert.ok(written <= 8 * chunk.length, `${what}: ${written} bytes went in before the reader ended`);
      assert.ok(process.memoryUsage.rss() - rss < 48 * chunk.length, `${what}: the host grew by ${process.memoryUsage.rss() - rss} bytes`);
      await mac.until(() => events.length === 1, { what: 'the event before it' });
      assert.deepEqual(events, [{ type: 'hid', keyCode: 4, released: false }], what);
      assert.throws(() => keycatch.start(() => {}), { message: 'already running' });
      keycatch.stop();
      await mac.until(() => peers[0].gone, { what: 'the close' });
    });
  }
});

test('when the daemon closes, no more events come, start still throws and stop works', () =>
  withFakeGrabber(async ({ mac, peers }) => {
    const { events, onEvent } = collector();
    keycatch.start(onEvent);
    await mac.until(() => peers.length === 1, { what: 'the connection' });
    peers[0].end('[7,4,1]');
    await mac.until(() => events.length === 1, { what: 'the event' });
    assert.throws(() => keycatch.start(() => {}), { message: 'already running' });
    keycatch.stop();
    // And a new start reconnects.
    keycatch.start(onEvent);
    await mac.until(() => peers.length === 2, { what: 'the second connection' });
    peers[1].write('[7,9,0]');
    await mac.until(() => events.length === 2, { what: 'the second event' });
    assert.deepEqual(events[1], { type: 'hid', keyCode: 9, released: true });
  }));

test('stop closes the connection; events posted before it are not given to the stopped function', () =>
  withFakeGrabber(async ({ mac, peers }) => {
    const first = collector();
    const before = threads();
    keycatch.start(first.onEvent);
    await mac.until(() => peers.length === 1, { what: 'the connection' });
    peers[0].write('[7,4,1]');
    await mac.until(() => first.events.length === 1, { what: 'an event' });
    // The value arrives and is posted while this thread is busy, and the reader, reading what is
    // not a message after it, ends; stop comes before the posted closure can run.
    peers[0].write('[7,5,1]x');
    blockUntil(() => threads() <= before, 'the reader to end');
    keycatch.stop();
    await mac.until(() => peers[0].gone, { what: 'the daemon to see the close' });
    await drained(mac);
    assert.equal(first.events.length, 1);
  }));

test('an event function may stop the interception itself', () =>
  withFakeGrabber(async ({ mac, peers }) => {
    let calls = 0;
    const before = threads();
    keycatch.start(() => {
      ++calls;
      // The next event is posted, and the reader ends at what follows it, before this stop.
      blockUntil(() => threads() <= before, 'the reader to end');
      keycatch.stop();
    });
    await mac.until(() => peers.length === 1, { what: 'the connection' });
    peers[0].write('[7,4,1][7,5,1]x');
    await mac.until(() => peers[0].gone, { what: 'the close' });
    await drained(mac);
    assert.equal(calls, 1);
  }));

test('a throw of the event function is left pending for the host, which reports it', async () => {
  // In a host of its own, which treats a pending exception as uncaught and ends.
  const mac = new SimMac();
  try {
    mkdirSync(mac.at('private/var/run'), { recursive: true });
    const script = `
      import net from 'node:net';
      import { createRequire } from 'node:module';
      const keycatch = createRequire(import.meta.url)(${JSON.stringify(addonPath('keycatch'))});
      process.on('unhandledRejection', () => { console.error('a rejection'); process.exit(3); });
      process.on('uncaughtException', (e) => { console.error('uncaught: ' + e.message); process.exit(4); });
      const server = net.createServer((s) => s.write('[7,4,1]'));
      server.listen(${JSON.stringify(mac.at(grabberSocket))}, () =>
        keycatch.start(() => { throw new Error('thrown by the event function'); }));`;
    const result = spawnSync(process.execPath,
      ['--force-node-api-uncaught-exceptions-policy=true', '--input-type=module', '-e', script],
      { env: mac.env, encoding: 'utf8', timeout: 20000 });
    assert.equal(result.status, 4, result.stderr);
    assert.match(result.stderr, /uncaught: thrown by the event function/);
  } finally {
    mac.close();
  }
});

/** A simulated Mac with the registry, rootwarden and this process signed, which it lives in. */
async function withDaemon(body) {
  const mac = new SimMac().enter();
  try {
    await startHidd(mac);
    signNode(mac);
    const daemon = await startGrabber(mac);
    await body({ mac, daemon });
  } finally {
    keycatch.stop();
    mac.close();
  }
}

test('keys typed on a seized keyboard reach the event function, and stop releases it', () =>
  withDaemon(async ({ mac, daemon }) => {
    const id = addDevice(mac);
    const { events, onEvent } = collector();
    keycatch.start(onEvent);
    await mac.until(() => deviceStates(mac).get(id) === `seized ${daemon.pid}`, { what: 'the seize' });
    for (const usage of [11, 8]) { // "h", "e"
      assert.equal(postValue(mac, id, 7, usage, 1), `seized ${daemon.pid}`);
      assert.equal(postValue(mac, id, 7, usage, 0), `seized ${daemon.pid}`);
    }
    postValue(mac, id, 7, 1, 1); // ErrorRollOver: dropped
    postValue(mac, id, 12, 233, 1);
    await mac.until(() => events.length === 5, { what: 'the events' });
    assert.deepEqual(events, [
      { type: 'hid', keyCode: 11, released: false }, { type: 'hid', keyCode: 11, released: true },
      { type: 'hid', keyCode: 8, released: false }, { type: 'hid', keyCode: 8, released: true },
      { type: 'hidConsumer', keyCode: 233, released: false },
    ]);
    keycatch.stop();
    await mac.until(() => deviceStates(mac).get(id) === 'free', { what: 'the release' });
    assert.equal(postValue(mac, id, 7, 4, 1), 'system');
  }));

test('checkPermission answers once: false without keyboards or permission, true otherwise', () =>
  withDaemon(async ({ mac }) => {
    assert.deepEqual(await checkPermission(mac), [false], 'no keyboard');
    addDevice(mac, '--page', '12', '--usage', '1');
    assert.deepEqual(await checkPermission(mac), [false], 'no keyboard, only a consumer device');
    const id = addDevice(mac);
    assert.deepEqual(await checkPermission(mac), [true], 'a keyboard');
    mac.setState('inputMonitoring', false);
    assert.deepEqual(await checkPermission(mac), [false], 'Input Monitoring refused');
    mac.setState('inputMonitoring', true);
    addDevice(mac, '--no-open');
    assert.deepEqual(await checkPermission(mac), [true], 'one keyboard opens');
    assert.equal(deviceStates(mac).get(id), 'free', 'the probe closes what it opened');
  }));

test('checkPermission answers without a daemon and beside a started interception', async () => {
  const mac = new SimMac().enter();
  try {
    assert.deepEqual(await checkPermission(mac), [false], 'no registry, no keyboards');
  } finally {
    mac.close();
  }
  await withDaemon(async ({ mac, daemon }) => {
    const id = addDevice(mac);
    const { events, onEvent } = collector();
    keycatch.start(onEvent);
    await mac.until(() => deviceStates(mac).get(id) === `seized ${daemon.pid}`, { what: 'the seize' });
    const answers = await checkPermission(mac);
    assert.equal(answers.length, 1);
    assert.equal(typeof answers[0], 'boolean');
    postValue(mac, id, 7, 4, 1);
    await mac.until(() => events.length === 1, { what: 'an event after the probe' });
  });
});

test('a started interception keeps the host alive; stop lets it end', async () => {
  // In a host of its own, with nothing else to keep its event loop going.
  const mac = new SimMac();
  try {
    mkdirSync(mac.at('private/var/run'), { recursive: true });
    const peers = [];
    const server = net.createServer((socket) => peers.push(socket));
    await new Promise((resolve) => server.listen(mac.at(grabberSocket), resolve));
    // An unreferenced timer fires only while something else keeps the loop alive once the script
    // has run to its end.
    const script = `
      const keycatch = require(${JSON.stringify(addonPath('keycatch'))});
      keycatch.start((e) => { console.log(JSON.stringify(e)); keycatch.stop(); });
      console.log('started');
      setTimeout(() => console.log('still alive'), 1).unref();`;
    const host = mac.spawn(process.execPath, ['-e', script]);
    let out = '';
    host.stdout.on('data', (d) => (out += d));
    await mac.until(() => (out.includes('still alive') || host.exitCode !== null) && peers.length === 1,
      { what: 'the host to start' });
    // After its script has run to its end, the host lives on and still takes events.
    assert.equal(host.exitCode, null);
    peers[0].write('[7,4,1]');
    await mac.until(() => host.exitCode !== null, { what: 'the host to end after stop' });
    assert.equal(host.exitCode, 0);
    assert.equal(out, 'started\nstill alive\n{"type":"hid","keyCode":4,"released":false}\n');
    await new Promise((resolve) => server.close(resolve));
  } finally {
    mac.close();
  }
});

test('events posted before a stop go to the function of a start that comes before they run', () =>
  withFakeGrabber(async ({ mac, peers }) => {
    const second = collector();
    const first = [];
    const before = threads();
    keycatch.start((e) => {
      first.push(e);
      // The next value is read and posted while this function runs (the reader ends at what
      // follows it); then the host starts anew.
      blockUntil(() => threads() <= before, 'the reader to end');
      keycatch.stop();
      keycatch.start(second.onEvent);
    });
    await mac.until(() => peers.length === 1, { what: 'the connection' });
    peers[0].write('[7,4,1][7,5,1]x');
    await mac.until(() => second.events.length === 1, { what: 'the posted event' });
    assert.deepEqual(first, [{ type: 'hid', keyCode: 4, released: false }]);
    assert.deepEqual(second.events, [{ type: 'hid', keyCode: 5, released: false }]);
    await mac.until(() => peers.length === 2 && peers[0].gone, { what: 'the new connection' });
  }));

test('an event posted to a worker that stopped is dropped when the main thread has started since', () => {
  // In a host of its own: the worker starts, is blocked in its event function while its next
  // event is posted, and the main thread stops and starts with a function of its own meanwhile.
  const mac = new SimMac();
  try {
    mkdirSync(mac.at('private/var/run'), { recursive: true });
    const addon = JSON.stringify(addonPath('keycatch'));
    // Once released, the worker asks for the permission: the answer comes through the worker's
    // one ordered queue behind the event posted meanwhile, so by then that event has been handled.
    const worker = `
      const keycatch = require(${addon});
      const { parentPort, workerData: flags } = require('node:worker_threads');
      keycatch.start((e) => {
        console.log('worker ' + e.keyCode);
        Atomics.store(flags, 0, 1);
        Atomics.wait(flags, 1, 0);
        keycatch.checkPermission(() => parentPort.postMessage('handled'));
      });`;
    const script = `
      const { Worker } = require('node:worker_threads');
      const { readdirSync } = require('node:fs');
      const net = require('node:net');
      const keycatch = require(${addon});
      const threads = () => readdirSync('/proc/self/task').length;
      const until = (predicate) => new Promise((resolve, reject) => {
        const end = Date.now() + 5000;
        const poll = setInterval(() => {
          if (!predicate() && Date.now() < end) return;
          clearInterval(poll);
          if (predicate()) resolve(); else reject(new Error('timed out'));
        }, 2);
      });
      const flags = new Int32Array(new SharedArrayBuffer(8));
      const connections = [];
      const server = net.createServer((s) => { if (connections.push(s) === 1) s.write('[7,4,1]'); });
      server.listen(${JSON.stringify(mac.at(grabberSocket))}, async () => {
        const w = new Worker(${JSON.stringify(worker)}, { eval: true, workerData: flags });
        w.once('message', () => { keycatch.stop(); w.terminate(); server.close(); console.log('done'); });
        await until(() => Atomics.load(flags, 0) === 1);
        // The worker's reader reads the next value and posts it, then ends at what is not a
        // message after it.
        const before = threads();
        connections[0].write('[7,5,1]x');
        await until(() => threads() < before);
        keycatch.stop();
        keycatch.start((e) => console.log('main ' + e.keyCode));
        Atomics.store(flags, 1, 1);
        Atomics.notify(flags, 1);
      });`;
    const result = spawnSync(process.execPath, ['-e', script], { env: mac.env, encoding: 'utf8', timeout: 20000 });
    assert.equal(result.status, 0, result.stderr);
    assert.equal(result.stdout, 'worker 4\ndone\n');
  } finally {
    mac.close();
  }
});
