// filecourier's uploads beside references measured in the same run, on the same disk:
// - one 512 MiB file received through writeFileChunk with its digest, beside digest_reference
//   (read, OpenSSL SHA-256 and write of the same bytes in one process). Goal: at least 0.7 of the
//   reference's throughput.
// - 10,000 files of 4 KiB in 100 folders, each with its digest, beside `cp -r` of the same tree.
//   Goal: at most 3 times cp's time.
// The peer reads its bytes from source files and knows their digests beforehand, as a peer on
// the network does. Each side runs three times, alternating; the best run counts. Prints the
// host's peak resident memory too. Usage: node bench/upload/upload.bench.mjs [FOLDER] (a folder
// on the disk to measure; a temporary one by default). Not part of the test suite.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync, openSync, writeSync, closeSync } from 'node:fs';
import { randomFillSync } from 'node:crypto';
import os from 'node:os';
import path from 'node:path';
import { SimMac, loadAddon, program } from '../../sim/js/simmac.mjs';
import { SimPeer } from '../../sim/js/peer.mjs';

const rounds = 3;
const work = mkdtempSync(path.join(process.argv[2] ?? os.tmpdir(), 'upload-bench.'));
const mac = new SimMac();
mac.enter();
const fc = loadAddon('filecourier');

function seconds(start) {
  return Number(process.hrtime.bigint() - start) / 1e9;
}

// A handle for `folder`, through the listing of its parent (the simulated home).
function handleOf(name) {
  return new Promise((resolve, reject) => {
    fc.listDirectory(1, null, (_, roots) => {
      fc.listDirectory(2, roots[0].handle, (__, items, last) => {
        const found = items.find((i) => i.name === name);
        if (found) resolve(found.handle);
        else if (last) reject(new Error(`no ${name} in the home folder`));
      }, (__, kind, message) => reject(new Error(`${kind}: ${message}`)));
    }, (_, kind, message) => reject(new Error(`${kind}: ${message}`)));
  });
}

let nextId = 1;
async function timeUpload(peer, destination) {
  const id = nextId++;
  const start = process.hrtime.bigint();
  const { how, log } = await peer.upload(fc, id, destination);
  const took = seconds(start);
  if (how !== 'complete') throw new Error(`the upload ended ${how}: ${JSON.stringify(log.at(-1))}`);
  fc.keepUpload(id);
  return took;
}

function best(times) {
  return Math.min(...times);
}

try {
  fc.start();
  const home = mac.at(`Users/${os.userInfo().username}`);
  mkdirSync(path.join(home, 'Inbox'), { recursive: true });
  const inbox = await handleOf('Inbox');
  const clear = () => {
    rmSync(path.join(home, 'Inbox'), { recursive: true, force: true });
    mkdirSync(path.join(home, 'Inbox'));
    rmSync(path.join(work, 'out'), { recursive: true, force: true });
    mkdirSync(path.join(work, 'out'));
  };

  // One large file of random bytes.
  const size = 512 * 1024 * 1024;
  const source = path.join(work, 'large.bin');
  const fd = openSync(source, 'w');
  const block = Buffer.allocUnsafe(1 << 24);
  for (let done = 0; done < size; done += block.length) writeSync(fd, randomFillSync(block));
  closeSync(fd);
  const large = new SimPeer([{ path: 'large.bin', file: source }]);
  const engine = [], reference = [];
  for (let r = 0; r < rounds; ++r) {
    clear();
    engine.push(await timeUpload(large, inbox));
    const start = process.hrtime.bigint();
    const digest = execFileSync(program('digest_reference'), [source, path.join(work, 'out', 'large.bin')], { encoding: 'utf8' }).trim();
    reference.push(seconds(start));
    if (digest !== large.items[0].digest.toString('hex')) throw new Error('the reference read other bytes');
  }
  const mib = size / (1024 * 1024);
  const e = mib / best(engine), f = mib / best(reference);
  console.log(`one 512 MiB file: upload ${e.toFixed(0)} MiB/s, read+SHA-256+write ${f.toFixed(0)} MiB/s, ratio ${(e / f).toFixed(2)} (goal at least 0.7)`);
  rmSync(source);

  // 10,000 small files in 100 folders.
  const tree = path.join(work, 'small');
  const items = [];
  for (let d = 0; d < 100; ++d) {
    const folder = `d${String(d).padStart(3, '0')}`;
    mkdirSync(path.join(tree, folder), { recursive: true });
    items.push({ path: folder, isDirectory: true });
    for (let i = 0; i < 100; ++i) {
      const name = `${folder}/f${String(i).padStart(3, '0')}.bin`;
      writeFileSync(path.join(tree, name), randomFillSync(Buffer.allocUnsafe(4096)));
      items.push({ path: name, file: path.join(tree, name) });
    }
  }
  const small = new SimPeer(items);
  const engineSmall = [], cp = [];
  for (let r = 0; r < rounds; ++r) {
    clear();
    engineSmall.push(await timeUpload(small, inbox));
    const start = process.hrtime.bigint();
    execFileSync('cp', ['-r', tree, path.join(work, 'out', 'small')]);
    cp.push(seconds(start));
  }
  const s = best(engineSmall), c = best(cp);
  console.log(`10,000 files of 4 KiB: upload ${(s * 1000).toFixed(0)} ms, cp -r ${(c * 1000).toFixed(0)} ms, ratio ${(s / c).toFixed(2)} (goal at most 3)`);
  console.log(`peak resident memory of the host: ${(process.resourceUsage().maxRSS / 1024).toFixed(0)} MiB`);
} finally {
  fc.stop();
  mac.close();
  rmSync(work, { recursive: true, force: true });
}
