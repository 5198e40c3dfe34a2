// pastebridge's costs, each beside a reference measured in the same run:
// - readFromFile over a 256 MiB file in 64 KiB ranges, one awaited promise per range, beside
//   Node's FileHandle.read in the same ranges (goal: at least as fast), with a readSync loop as
//   the floor;
// - the descriptor of a copied folder of 10,000 files, timed as the poll tick that walks it holds
//   the JavaScript thread, beside `find -printf` over the same folder (goal: at most 3 times; the
//   median of 10 runs);
// - the idle poll's CPU over 10 seconds (goal: under 1% of one core), beside the same host idle
//   without the add-on started.
// FOLDER (default: the simulated Mac's root under /tmp) holds the files.
import { execFile, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { closeSync, mkdirSync, openSync, readSync, writeFileSync, writeSync } from 'node:fs';
import { open } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { SimMac, loadAddon, program } from '../../sim/js/simmac.mjs';

const MiB = 1024 * 1024;
const RANGE = 64 * 1024;
const FILE_SIZE = 256 * MiB;
const FILES = 10000;
const RUNS = 10;
const IDLE_MS = 10000;

const run = promisify(execFile);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;

const mac = new SimMac().enter();
delete process.env.TMPDIR;
const folder = process.argv[2] ? path.resolve(process.argv[2]) : mac.root;
const pb = loadAddon('pastebridge');
let onEvent = () => {};
pb.start((event) => onEvent(event));
const nextEvent = (type) => new Promise((resolve) => (onEvent = (e) => e.type === type && resolve(e)));

async function copied(...args) {
  const event = nextEvent('fileGroup');
  await run(program('zolsim'), ['pb', 'copy', ...args], { env: mac.env });
  return event;
}

async function ranges() {
  const file = path.join(folder, 'big.bin');
  const fd = openSync(file, 'w');
  const block = Buffer.alloc(MiB, 7);
  for (let i = 0; i < FILE_SIZE / MiB; i++) writeSync(fd, block);
  closeSync(fd);
  const { descriptor } = await copied('--file', file);
  const digest = createHash('sha256').update(descriptor).digest();

  const timed = async (body) => {
    const t0 = process.hrtime.bigint();
    let bytes = 0;
    for (let at = 0; at < FILE_SIZE; at += RANGE) bytes += await body(at);
    if (bytes !== FILE_SIZE) throw new Error(`read ${bytes} bytes`);
    return FILE_SIZE / MiB / (ms(t0) / 1000);
  };
  const addon = () => timed(async (at) => (await pb.readFromFile(digest, 0, at, RANGE)).length);
  const handle = await open(file, 'r');
  const node = () => timed(async (at) => (await handle.read(Buffer.alloc(RANGE), 0, RANGE, at)).bytesRead);
  const syncFd = openSync(file, 'r');
  const sync = () => timed(async (at) => readSync(syncFd, Buffer.allocUnsafe(RANGE), 0, RANGE, at));
  // Warm the page cache, then alternate so that neither side gets the warmer machine.
  await sync();
  const results = { addon: [], node: [], sync: [] };
  for (let round = 0; round < 3; round++) {
    results.addon.push(await addon());
    results.node.push(await node());
    results.sync.push(await sync());
  }
  await handle.close();
  closeSync(syncFd);
  const [a, n, s] = [median(results.addon), median(results.node), median(results.sync)];
  console.log('readFromFile, 256 MiB in 64 KiB ranges (median of 3):');
  console.log(`  readFromFile         ${a.toFixed(0)} MiB/s`);
  console.log(`  FileHandle.read      ${n.toFixed(0)} MiB/s   readFromFile / FileHandle.read = ${(a / n).toFixed(2)} (goal >= 1)`);
  console.log(`  readSync (floor)     ${s.toFixed(0)} MiB/s`);
}

// The longest time the JavaScript thread was held from the copy to the event: the poll tick that
// walked the folder, made the blob and queued the event (or, were it longer, zolsim's spawn).
async function walkTime(args) {
  let longest = 0;
  let last = process.hrtime.bigint();
  let beating = true;
  const beat = () => {
    const now = process.hrtime.bigint();
    longest = Math.max(longest, Number(now - last) / 1e6);
    last = now;
    if (beating) setImmediate(beat);
  };
  // Beating from before the copy: the tick may come while zolsim is still exiting.
  setImmediate(beat);
  const e = await copied(...args);
  beating = false;
  return { longest, event: e };
}

async function descriptor() {
  const dir = path.join(folder, 'tenthousand');
  mkdirSync(dir, { recursive: true });
  for (let i = 0; i < FILES; i++) writeFileSync(path.join(dir, `file-${i}.txt`), 'x');
  const walks = [];
  const finds = [];
  for (let i = 0; i < RUNS; i++) {
    pb.setText(`between runs ${i}`); // the same folder is news again
    const { longest, event } = await walkTime(['--file', dir]);
    if (event.descriptor.readUInt32LE(0) !== FILES + 1) throw new Error('wrong entry count');
    walks.push(longest);
    const t0 = process.hrtime.bigint();
    execFileSync('find', [dir, '-printf', '%s %P\n'], { stdio: ['ignore', 'ignore', 'inherit'] });
    finds.push(ms(t0));
  }
  const [w, f] = [median(walks), median(finds)];
  console.log(`descriptor of a copied folder of ${FILES} files (median of ${RUNS}):`);
  console.log(`  poll tick (walk, blob, event)   ${w.toFixed(1)} ms`);
  console.log(`  find -printf                    ${f.toFixed(1)} ms   ratio ${(w / f).toFixed(2)} (goal <= 3)`);
}

async function idle() {
  const cpuOver = async () => {
    const before = process.cpuUsage();
    const t0 = process.hrtime.bigint();
    await new Promise((r) => setTimeout(r, IDLE_MS));
    const used = process.cpuUsage(before);
    return ((used.user + used.system) / 1000 / ms(t0)) * 100;
  };
  pb.stop();
  const without = await cpuOver();
  pb.start(() => {});
  const polling = await cpuOver();
  pb.stop();
  console.log(`idle over ${IDLE_MS / 1000} s:`);
  console.log(`  polling every 0.1 s   ${polling.toFixed(3)}% of one core (goal < 1%)`);
  console.log(`  not started           ${without.toFixed(3)}% of one core`);
}

try {
  await ranges();
  await descriptor();
  await idle();
} finally {
  pb.stop();
  mac.close();
}
