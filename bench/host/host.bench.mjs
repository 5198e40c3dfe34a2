// fetchRunningProcesses against the same snapshot taken in JavaScript, with 2,000 extra sleeping
// processes in the table: the reference lists /proc and reads each process's "exe" link, as a
// host without the add-on would (it cannot learn the session at all). Goal: the add-on at least
// 1.5 times as fast.
import { spawn } from 'node:child_process';
import { readdirSync, readlinkSync } from 'node:fs';
import { loadAddon } from '../../sim/js/simmac.mjs';

const EXTRA = 2000;
const ROUNDS = 30;
const WARM_UP = 5;

function javascriptSnapshot() {
  const list = [];
  for (const name of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(name)) continue;
    let imagePath = null;
    try {
      imagePath = readlinkSync(`/proc/${name}/exe`);
    } catch {}
    list.push({ id: Number(name), imagePath });
  }
  return list;
}

/** Starts `count` sleeping processes in a process group of their own; resolves once all run. */
async function startSleepers(count) {
  const group = spawn('sh', ['-c', `i=0; while [ $i -lt ${count} ]; do sleep 600 & i=$((i+1)); done; echo ready; wait`],
    { detached: true, stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve) => group.stdout.once('data', resolve));
  return group;
}

const median = (samples) => [...samples].sort((a, b) => a - b)[Math.floor(samples.length / 2)];
const ms = (ns) => Number(ns) / 1e6;

async function main() {
  const hostkit = loadAddon('hostkit');
  const sleepers = await startSleepers(EXTRA);
  try {
    const addon = [];
    const reference = [];
    let sizes = [];
    // Alternating rounds, so that both see the same machine.
    for (let i = 0; i < ROUNDS + WARM_UP; ++i) {
      let t0 = process.hrtime.bigint();
      const listed = await hostkit.fetchRunningProcesses();
      const addonTime = ms(process.hrtime.bigint() - t0);
      t0 = process.hrtime.bigint();
      const read = javascriptSnapshot();
      const referenceTime = ms(process.hrtime.bigint() - t0);
      if (i < WARM_UP) continue;
      addon.push(addonTime);
      reference.push(referenceTime);
      sizes = [listed.length, read.length];
    }
    const a = median(addon);
    const r = median(reference);
    console.log(`processes listed: ${sizes[0]} by the add-on, ${sizes[1]} by the reference (${EXTRA} extra sleepers)`);
    console.log(`fetchRunningProcesses (with sessions)  median ${a.toFixed(2)} ms`);
    console.log(`readdir + readlink in JavaScript       median ${r.toFixed(2)} ms`);
    console.log(`ratio: the add-on is ${(r / a).toFixed(2)} times as fast (goal: at least 1.5)`);
  } finally {
    process.kill(-sleepers.pid, 'SIGKILL');
  }
}

await main();
