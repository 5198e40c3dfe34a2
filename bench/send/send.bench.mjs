// filecourier's sends beside a reference measured in the same run, on the same disk: one 512 MiB
// file sent to a simulated peer that asks for ranges of 262144 bytes and keeps 4 requests waiting,
// the host reporting room as soon as an answer's first piece is in (as a host that forwards pieces
// while they come does), beside digest_reference (one read and OpenSSL SHA-256 pass of the same file
// in one process). Goal: at least 0.7 of the reference's throughput. Printed too: the same send
// with room reported only after each whole answer. Each side runs three times, alternating, after
// one read to warm the page cache; the best run counts. The file lies in the simulated home.
// Usage: node bench/send/send.bench.mjs. Not part of the test suite.
import { execFileSync } from 'node:child_process';
import { closeSync, mkdirSync, openSync, writeSync } from 'node:fs';
import { randomFillSync } from 'node:crypto';
import os from 'node:os';
import path from 'node:path';
import { SimMac, loadAddon, program } from '../../sim/js/simmac.mjs';
import { receiveSend } from '../../sim/js/peer.mjs';

const rounds = 3;
const mac = new SimMac();
mac.enter();
const fc = loadAddon('filecourier');
const seconds = (start) => Number(process.hrtime.bigint() - start) / 1e9;

function listed(id, handle) {
  return new Promise((resolve, reject) => {
    const items = [];
    fc.listDirectory(id, handle, (_, page, last) => {
      items.push(...page);
      if (last) resolve(items);
    }, (_, kind, message) => reject(new Error(`${kind}: ${message}`)));
  });
}

function group(handle) {
  return new Promise((resolve, reject) => {
    fc.buildTransferGroup(1, [handle], 'posix', (entries, handles) => resolve({ entries, handles }), (kind, message) => reject(new Error(`${kind}: ${message}`)));
  });
}

try {
  fc.start();
  const home = mac.at(`Users/${os.userInfo().username}`);
  const folder = path.join(home, 'Outbox');
  mkdirSync(folder, { recursive: true });
  const source = path.join(folder, 'large.bin');
  const size = 512 * 1024 * 1024;
  const fd = openSync(source, 'w');
  const block = Buffer.allocUnsafe(1 << 24);
  for (let done = 0; done < size; done += block.length) writeSync(fd, randomFillSync(block));
  closeSync(fd);
  execFileSync(program('digest_reference'), [source]); // the page cache holds the file for both sides alike

  const roots = await listed(1, null);
  const outbox = (await listed(2, roots[0].handle)).find((i) => i.name === 'Outbox');
  const file = (await listed(3, outbox.handle)).find((i) => i.name === 'large.bin');
  const { entries, handles } = await group(file.handle);

  const engine = [], reference = [], late = [];
  for (let r = 0; r < rounds; ++r) {
    let start = process.hrtime.bigint();
    const got = await receiveSend(fc, 100 + r, entries, handles, { hash: false, roomAt: 'firstPiece' });
    engine.push(seconds(start));
    start = process.hrtime.bigint();
    await receiveSend(fc, 200 + r, entries, handles, { hash: false });
    late.push(seconds(start));
    if (got.how !== 'complete') throw new Error(`the send ended ${got.how}: ${JSON.stringify(got.error)}`);
    start = process.hrtime.bigint();
    const digest = execFileSync(program('digest_reference'), [source], { encoding: 'utf8' }).trim();
    reference.push(seconds(start));
    if (digest !== got.digests[0]) throw new Error('the reference read other bytes');
  }
  const mib = size / (1024 * 1024);
  const e = mib / Math.min(...engine), f = mib / Math.min(...reference);
  console.log(`one 512 MiB file: send ${e.toFixed(0)} MiB/s, read+SHA-256 ${f.toFixed(0)} MiB/s, ratio ${(e / f).toFixed(2)} (goal at least 0.7)`);
  const l = mib / Math.min(...late);
  console.log(`  with room reported only after each whole answer: send ${l.toFixed(0)} MiB/s, ratio ${(l / f).toFixed(2)}`);
  console.log(`peak resident memory of the host: ${(process.resourceUsage().maxRSS / 1024).toFixed(0)} MiB`);
} finally {
  fc.stop();
  mac.close();
}
