// Latency and throughput of the keyboard road: `zolsim hid value` -> hidd -> rootwarden's seized
// keyboard -> the grabber socket -> keycatch's reader -> JsChannel -> the JavaScript callback.
// The reference, measured in the same run: a one-byte round trip over a bare Unix stream socket to
// an echo process.
import { spawn } from 'node:child_process';
import net from 'node:net';
import { SimMac, loadAddon, program } from '../../sim/js/simmac.mjs';
import { addDevice, signNode, startGrabber, startHidd } from '../../sim/js/keyboard.mjs';

const ROUNDS = 2000;
const WARM_UP = 200;
const BURST = 100000;

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const micros = (ns) => Number(ns) / 1000;
const summary = (samples) => {
  const sorted = [...samples].sort((a, b) => a - b);
  return { p50: percentile(sorted, 50), p99: percentile(sorted, 99) };
};

async function bareRoundTrips(mac) {
  const socket = mac.at('echo.sock');
  const echo = mac.spawn(process.execPath, ['-e',
    `require('net').createServer((s) => s.on('data', (d) => s.write(d))).listen(${JSON.stringify(socket)}, () => console.log('ready'))`]);
  await new Promise((resolve) => echo.stdout.once('data', resolve));
  const client = net.createConnection(socket);
  await new Promise((resolve) => client.once('connect', resolve));
  client.setNoDelay?.(true);
  const samples = [];
  for (let i = 0; i < ROUNDS + WARM_UP; ++i) {
    const t0 = process.hrtime.bigint();
    await new Promise((resolve) => {
      client.once('data', resolve);
      client.write('x');
    });
    if (i >= WARM_UP) samples.push(micros(process.hrtime.bigint() - t0));
  }
  client.destroy();
  return summary(samples);
}

async function main() {
  const mac = new SimMac().enter();
  const keycatch = loadAddon('keycatch');
  try {
    await startHidd(mac);
    signNode(mac);
    await startGrabber(mac);
    const id = addDevice(mac);

    let waiter = null;
    let received = [];
    keycatch.start((event) => {
      received.push(event.keyCode);
      if (waiter && waiter.until(received)) {
        const w = waiter;
        waiter = null;
        w.resolve();
      }
    });
    const arrival = (until) => new Promise((resolve) => (waiter = { until, resolve }));
    // The keyboard is seized once a value reaches the callback.
    const poster = spawn(program('zolsim'), ['hid', 'value', id, '--stdin'], { env: mac.env, stdio: ['pipe', 'ignore', 'inherit'] });
    for (;;) {
      const got = arrival((r) => r.length > 0);
      poster.stdin.write('7 4 1\n');
      const timeout = new Promise((resolve) => setTimeout(() => resolve('timeout'), 50));
      if ((await Promise.race([got, timeout])) !== 'timeout') break;
      waiter = null;
    }

    // Latency: one value in flight at a time, from its line to zolsim to the callback.
    const samples = [];
    for (let i = 0; i < ROUNDS + WARM_UP; ++i) {
      received = [];
      const got = arrival((r) => r.length === 1);
      const t0 = process.hrtime.bigint();
      poster.stdin.write(`7 ${4 + (i % 26)} ${i % 2}\n`);
      await got;
      if (i >= WARM_UP) samples.push(micros(process.hrtime.bigint() - t0));
    }
    poster.stdin.end();
    const road = summary(samples);

    // Burst: 100,000 values in one request, the usage counting up, all delivered in order.
    received = [];
    const first = 2; // page 7 drops usage 1
    const done = arrival((r) => r.length === BURST);
    const t0 = process.hrtime.bigint();
    spawn(program('zolsim'), ['hid', 'value', id, '7', String(first), '1', '--sequence', String(BURST)], { env: mac.env, stdio: 'ignore' });
    await done;
    const burstMs = micros(process.hrtime.bigint() - t0) / 1000;
    const inOrder = received.every((usage, i) => usage === first + i);
    keycatch.stop();

    const bare = await bareRoundTrips(mac);
    console.log('keyboard road: zolsim hid value -> rootwarden -> keycatch -> JavaScript callback');
    console.log(`  latency p50 ${road.p50.toFixed(1)} us, p99 ${road.p99.toFixed(1)} us (${ROUNDS} values)   goal: p99 < 1000 us`);
    console.log(`  bare Unix-socket round trip p50 ${bare.p50.toFixed(1)} us, p99 ${bare.p99.toFixed(1)} us`);
    console.log(`  ratio to the bare round trip: p50 ${(road.p50 / bare.p50).toFixed(1)}x, p99 ${(road.p99 / bare.p99).toFixed(1)}x`);
    console.log(`  burst of ${BURST} values: ${burstMs.toFixed(0)} ms, ${inOrder ? 'all in order' : 'OUT OF ORDER'}   goal: < 1000 ms`);
    console.log(`  burst per value ${(burstMs * 1000 / BURST).toFixed(2)} us, ${(burstMs * 1000 / BURST / bare.p50).toFixed(3)}x the bare round trip`);
  } finally {
    keycatch.stop();
    mac.close();
  }
}

await main();
