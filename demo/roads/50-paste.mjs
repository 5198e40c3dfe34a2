// The clipboard both ways: a file copied on this Mac reaches the host as a file group, whose bytes
// the peer then fetches by range; and a peer's copied files are written here into a temporary
// "ZOL File Transfer" folder, chunk by chunk.
import { readdirSync, readFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import path from 'node:path';
import { SimMac, loadAddon } from '../../sim/js/simmac.mjs';

export const title = 'the clipboard: a local copy as a file group, and a peer group written here';

// The entries of a descriptor blob (a count, then 592-byte records).
function entries(blob) {
  const out = [];
  for (let i = 0; i < blob.readUInt32LE(0); i++) {
    const r = blob.subarray(4 + 592 * i, 4 + 592 * (i + 1));
    const name = r.subarray(72).toString('utf16le').split('\0')[0];
    out.push(`${name} (${r.readUInt32LE(36) & 0x10 ? 'folder' : `${r.readUInt32LE(68)} bytes`})`);
  }
  return out;
}

function record(name, size) {
  const r = Buffer.alloc(592);
  r.writeUInt32LE(0x80000044, 0);
  r.writeUInt32LE(size, 68);
  r.write(name, 72, 'utf16le');
  return r;
}

export async function run() {
  const mac = new SimMac().enter();
  const previousTmpdir = process.env.TMPDIR;
  delete process.env.TMPDIR; // the simulated Mac's own temporary directory
  const pb = loadAddon('pastebridge');
  try {
    const group = new Promise((resolve) => pb.start((event) => event.type === 'fileGroup' && resolve(event)));
    const file = mac.writeFile('Users/demo/Desktop/report.txt', 'Quarterly figures: up and to the right.\n');
    mac.zolsim('pb', 'copy', '--file', file);
    console.log(`zolsim pb show: ${mac.zolsim('pb', 'show').trim()}`);
    const event = await group;
    console.log(`"fileGroup" event: ${event.descriptor.length}-byte descriptor, entries: ${entries(event.descriptor).join(', ')}`);
    const digest = createHash('sha256').update(event.descriptor).digest();
    const range = await pb.readFromFile(digest, 0, 10, 7);
    console.log(`readFromFile(digest, 0, 10, 7): ${JSON.stringify(range.toString())}`);

    const peerFiles = [Buffer.from('Notes from the other side.\n'), Buffer.alloc(100_000, 'x')];
    const descriptor = Buffer.concat([
      Buffer.from([2, 0, 0, 0]),
      record('notes.txt', peerFiles[0].length),
      record('capture.raw', peerFiles[1].length),
    ]);
    pb.setFileGroup(descriptor, (index, position, buffer, done) => {
      console.log(`  requestChunk(${index}, ${position})`);
      done(peerFiles[index].copy(buffer, 0, position, position + buffer.length));
    });
    const finished = await new Promise((resolve) =>
      pb.writeFileGroup((e) => {
        if (e.type === 'progress') console.log(`  progress ${e.progress.toFixed(3)}`);
        if (e.type === 'finished') resolve(e);
      }),
    );
    console.log(`"finished": ${finished.path}`);
    for (const name of readdirSync(finished.path).sort())
      console.log(`  ${name}: ${readFileSync(path.join(finished.path, name)).length} bytes`);
  } finally {
    pb.stop();
    if (previousTmpdir !== undefined) process.env.TMPDIR = previousTmpdir;
    mac.close();
  }
}
