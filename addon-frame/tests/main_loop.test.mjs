// The main run loop of the JavaScript thread, driven through test_main_loop: posted blocks,
// timers and sources run on the JavaScript thread between calls; none of them keeps a host
// alive; a Worker torn down with all of them at work ends cleanly; and the main-thread test.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { Worker } from 'node:worker_threads';
import path from 'node:path';
import { buildDir, loadAddon } from '../../sim/js/simmac.mjs';

const file = path.join(buildDir, 'addons', 'test_main_loop.node');
const loop = loadAddon('test_main_loop');

const called = (start) => new Promise((resolve) => start(resolve));

// Runs `script` (CommonJS, with `loop` loaded) in a fresh node, which must end by itself.
function runChild(script) {
  const source = `const loop = require(${JSON.stringify(file)});\n${script}`;
  return spawnSync(process.execPath, ['-e', source], { encoding: 'utf8', timeout: 20000 });
}

test('blocks posted from native threads run in order on the JavaScript thread, never inside a call', async () => {
  const result = await called((done) => {
    loop.postFromThreads(4, 5000, done);
    // JavaScript stays busy while the threads post: nothing may run until it yields.
    loop.markJs(true);
    const until = Date.now() + 30;
    while (Date.now() < until);
    loop.markJs(false);
  });
  assert.deepEqual(result, { count: 20001, ordered: true, offThread: 0, insideCall: 0 });
});

test('a repeating timer ticks until its block invalidates it, and then never again', async () => {
  assert.equal(await called((done) => loop.timerTicks(2, 5, done)), 5);
});

test('a descriptor source reads what a native thread writes into a socket', async () => {
  assert.equal(await called((done) => loop.readSocket(done)), 'ping');
});

for (const [name, script] of [
  ['a repeating timer', 'loop.keepTimer(5);'],
  ['a descriptor source', 'loop.keepSource();'],
]) {
  test(`a host whose only live thing is ${name} exits by itself`, () => {
    const run = runChild(`${script} console.log('left running');`);
    assert.equal(run.error, undefined, 'the host did not exit by itself');
    assert.deepEqual({ status: run.status, stdout: run.stdout }, { status: 0, stdout: 'left running\n' }, run.stderr);
  });
}

test('a Worker terminated with a timer, a source and a thousand blocks queued ends cleanly', () => {
  const run = runChild(`
    const { Worker } = require('node:worker_threads');
    const worker = new Worker(\`
      const loop = require(${JSON.stringify(file)});
      loop.busy();
      require('node:worker_threads').parentPort.postMessage('busy');\`, { eval: true });
    worker.on('message', async () => {
      await worker.terminate();
      // The loop closed with the Worker: the poster was refused and its thread joined.
      console.log(JSON.stringify(loop.state()));
    });`);
  assert.deepEqual({ status: run.status, stdout: run.stdout }, { status: 0, stdout: '{"refused":true}\n' }, run.stderr);
});

test('the main-thread test holds on the main thread only, never in a Worker', async () => {
  assert.equal(loop.isMainThread(), true);
  const inWorker = await new Promise((resolve, reject) => {
    const worker = new Worker(
      `const loop = require(${JSON.stringify(file)});
       require('node:worker_threads').parentPort.postMessage(loop.isMainThread());`,
      { eval: true },
    );
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  assert.equal(inWorker, false);
});
