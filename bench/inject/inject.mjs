// Time per injectHidKeyboardInput press-release pair, called from JavaScript, to the fake driver
// service of a datagram and a stream protocol, beside a bare send of a message of the same size on
// the same service in the same run (measured by bench_inject --bare). Goal: p99 under 200 us.
//   node bench/inject/inject.mjs [build folder]
import { execFileSync } from 'node:child_process';
import path from 'node:path';

if (process.argv[2]) process.env.ZOL_BUILD_DIR = path.resolve(process.argv[2]);
const { SimMac, loadAddon, program } = await import('../../sim/js/simmac.mjs');
const { startDriver } = await import('../../sim/js/vhidd_reports.mjs');

const WARM_UP = 200;
const ROUNDS = 5000;
const inputcaster = loadAddon('inputcaster');

function percentiles(micros) {
  micros.sort((a, b) => a - b);
  return { p50: micros[Math.floor(micros.length / 2)], p99: micros[Math.floor(micros.length * 0.99)] };
}

function pairs() {
  const micros = [];
  for (let i = 0; i < WARM_UP + ROUNDS; ++i) {
    const begin = process.hrtime.bigint();
    inputcaster.injectHidKeyboardInput(0x04, false);
    inputcaster.injectHidKeyboardInput(0x04, true);
    const end = process.hrtime.bigint();
    if (i >= WARM_UP) micros.push(Number(end - begin) / 1000);
  }
  return percentiles(micros);
}

console.log(`injectHidKeyboardInput press-release pairs from JavaScript, ${ROUNDS} rounds each`);
for (const protocol of ['v5', 'v8']) {
  const mac = new SimMac().enter();
  try {
    await startDriver(mac, protocol, '--quiet');
    const [p50, p99] = execFileSync(program('bench_inject'), ['--bare', protocol], {
      env: mac.env, encoding: 'utf8',
    }).trim().split(' ').map(Number);
    inputcaster.start();
    const pair = pairs();
    inputcaster.stop();
    const f = (x) => x.toFixed(2).padStart(7);
    console.log(`${protocol}  bare send      p50 ${f(p50)} us  p99 ${f(p99)} us`);
    console.log(`${protocol}  press+release  p50 ${f(pair.p50)} us  p99 ${f(pair.p99)} us  ` +
      `(${(pair.p50 / p50).toFixed(2)}x / ${(pair.p99 / p99).toFixed(2)}x the bare send)` +
      (pair.p99 < 200 ? '' : '  over the 200 us goal'));
  } finally {
    inputcaster.stop();
    mac.close();
  }
}
