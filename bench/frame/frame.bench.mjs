// The add-on frame against plain Node-API, measured in the same run: a no-op function call, and
// closures queued from 8 native threads (JsChannel, and blocks posted to the main run loop, each
// against a plain thread-safe function whose calls carry no data). Prints each pair's median
// times and the ratio frame/plain (1.0 = no overhead). Not part of the test suite.
import { createRequire } from 'node:module';
import path from 'node:path';
import { buildDir } from '../../sim/js/simmac.mjs';

const bench = createRequire(import.meta.url)(path.join(buildDir, 'bench', 'frame_bench.node'));
const rounds = 11;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function timeCalls(fn, calls) {
  const start = process.hrtime.bigint();
  for (let i = 0; i < calls; ++i) fn();
  return Number(process.hrtime.bigint() - start) / calls;
}

async function timeQueue(run, threads, perThread) {
  const start = process.hrtime.bigint();
  await run(threads, perThread);
  return Number(process.hrtime.bigint() - start) / (threads * perThread);
}

// Alternates the two sides round by round so that both see the same machine load.
async function compare(name, unit, frameSide, plainSide) {
  await frameSide();
  await plainSide();
  const frameTimes = [], plainTimes = [];
  for (let r = 0; r < rounds; ++r) {
    frameTimes.push(await frameSide());
    plainTimes.push(await plainSide());
  }
  const f = median(frameTimes), p = median(plainTimes);
  console.log(`${name}: frame ${f.toFixed(1)} ${unit}, plain Node-API ${p.toFixed(1)} ${unit}, ratio ${(f / p).toFixed(2)}`);
}

const calls = 2_000_000;
await compare('no-op function call', 'ns/call',
  () => timeCalls(bench.noopFrame, calls), () => timeCalls(bench.noopPlain, calls));
// The same against a plain function that also reads its call's arguments and returns undefined.
await compare('no-op function call, plain side reading its arguments', 'ns/call',
  () => timeCalls(bench.noopFrame, calls), () => timeCalls(bench.noopPlainReading, calls));

const threads = 8, perThread = 100_000;
await compare(`closures from ${threads} native threads`, 'ns/closure',
  () => timeQueue(bench.channelRun, threads, perThread), () => timeQueue(bench.tsfnRun, threads, perThread));
await compare(`blocks posted to the main run loop from ${threads} native threads`, 'ns/block',
  () => timeQueue(bench.mainLoopRun, threads, perThread), () => timeQueue(bench.tsfnRun, threads, perThread));
