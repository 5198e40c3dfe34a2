// folderpane beside references measured in the same run:
// - setRows of 100,000 rows (strings read, the list reloaded, a selection set) beside reading the
//   same Array through the add-on frame alone (goal: at most 2 times);
// - a key press sent over a control connection kept open to the window (the window is served
//   from this process's loop) until its "key" event reaches JavaScript, beside a bare Unix-socket
//   round trip to an echo server on the same loop plus one channel hop (goal: at most 3 times).
// Prints medians and the ratios. Not part of the test suite.
import { createRequire } from 'node:module';
import net from 'node:net';
import path from 'node:path';
import { SimMac, buildDir, loadAddon } from '../../sim/js/simmac.mjs';

const bench = createRequire(import.meta.url)(path.join(buildDir, 'bench', 'pane_bench.node'));
const ROWS = 100000;
const ROUNDS = 11;
const KEYS = 2000;
const WARM_UP = 200;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};
const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;
const micros = (t0) => Number(process.hrtime.bigint() - t0) / 1e3;

/** One JSON line each way over a connection kept open. */
async function lineClient(socketPath) {
  const socket = net.createConnection(socketPath);
  await new Promise((resolve, reject) => socket.once('connect', resolve).once('error', reject));
  socket.setEncoding('utf8');
  let buffered = '';
  let waiter = null;
  socket.on('data', (chunk) => {
    buffered += chunk;
    const end = buffered.indexOf('\n');
    if (end < 0 || !waiter) return;
    buffered = buffered.slice(end + 1);
    const w = waiter;
    waiter = null;
    w();
  });
  return {
    request: (line) => new Promise((resolve) => {
      waiter = resolve;
      socket.write(line);
    }),
    close: () => socket.destroy(),
  };
}

async function main() {
  const mac = new SimMac().enter();
  const pane = loadAddon('folderpane');
  let onEvent = null;
  pane.open({
    labels: ['This Mac', 'Remote'], menu: [], title: 'bench', instructions: '', close: 'Close',
    rename: 'Rename', cancel: 'Cancel', progress: 'Progress',
  }, () => onEvent?.());
  const echo = net.createServer((s) => s.on('data', (d) => s.write(d)));
  try {
    // setRows beside the frame alone.
    const rows = Array.from({ length: ROWS }, (_, i) => `file ${i}.txt`);
    const setRows = [], readOnly = [];
    for (let r = 0; r < ROUNDS + 1; ++r) {
      let t0 = process.hrtime.bigint();
      pane.setRows(0, rows, 50000, [50000], r);
      const a = ms(t0);
      t0 = process.hrtime.bigint();
      bench.readStrings(rows);
      const b = ms(t0);
      if (r > 0) {
        setRows.push(a);
        readOnly.push(b);
      }
    }
    const s = median(setRows), f = median(readOnly);
    console.log(`setRows of ${ROWS} rows: ${s.toFixed(2)} ms, the Array through the frame alone ${f.toFixed(2)} ms, ratio ${(s / f).toFixed(2)} (goal <= 2)`);

    // A key press round trip, beside a bare round trip and a channel hop.
    const control = await lineClient(mac.at(`sim/ui/${process.pid}.sock`));
    const echoPath = mac.at('echo.sock');
    await new Promise((resolve) => echo.listen(echoPath, resolve));
    const bare = await lineClient(echoPath);
    const keyLine = `${JSON.stringify({ command: 'key', name: 'Return' })}\n`;
    const keyTimes = [], bareTimes = [];
    for (let i = 0; i < KEYS + WARM_UP; ++i) {
      let t0 = process.hrtime.bigint();
      const event = new Promise((resolve) => (onEvent = resolve));
      await Promise.all([control.request(keyLine), event]);
      const k = micros(t0);
      t0 = process.hrtime.bigint();
      await bare.request('x\n');
      await new Promise((resolve) => bench.hop(resolve));
      const b = micros(t0);
      if (i >= WARM_UP) {
        keyTimes.push(k);
        bareTimes.push(b);
      }
    }
    control.close();
    bare.close();
    const k50 = percentile(keyTimes, 50), b50 = percentile(bareTimes, 50);
    console.log(`key press to its event: p50 ${k50.toFixed(1)} us, p99 ${percentile(keyTimes, 99).toFixed(1)} us; ` +
      `bare round trip + channel hop: p50 ${b50.toFixed(1)} us, p99 ${percentile(bareTimes, 99).toFixed(1)} us; ` +
      `ratio ${(k50 / b50).toFixed(2)} (goal <= 3)`);
  } finally {
    echo.close();
    pane.close();
    mac.close();
  }
}

await main();
