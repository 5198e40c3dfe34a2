// portico loads in the main thread and in a Worker and exports nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Worker } from 'node:worker_threads';
import path from 'node:path';
import { buildDir, loadAddon } from '../../sim/js/simmac.mjs';

test('require gives an empty exports object', () => {
  const portico = loadAddon('portico');
  assert.deepEqual(Reflect.ownKeys(portico), []);
  assert.equal(Object.getPrototypeOf(portico), Object.prototype);
});

test('loads in a worker_threads Worker with the same empty exports', async () => {
  const file = path.join(buildDir, 'addons', 'portico.node');
  const worker = new Worker(
    `const { parentPort } = require('node:worker_threads');
     parentPort.postMessage(Reflect.ownKeys(require(${JSON.stringify(file)})).length);`,
    { eval: true });
  const [keys] = await Promise.all([
    new Promise((resolve, reject) => { worker.once('message', resolve); worker.once('error', reject); }),
    new Promise((resolve) => worker.once('exit', resolve)),
  ]);
  assert.equal(keys, 0);
});
