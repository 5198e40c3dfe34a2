// Receiving files from the peer: a simulated peer uploads a small group into the simulated home
// folder, request by request, with each file's digest on its last piece; then the same group is
// refused because its names are there now, and a peer whose bytes went wrong leaves nothing.
import { lstatSync, mkdirSync, readdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { SimMac, loadAddon } from '../../sim/js/simmac.mjs';
import { SimPeer } from '../../sim/js/peer.mjs';

export const title = 'receiving a folder and files from the peer into the home folder';

function homeHandle(fc) {
  return new Promise((resolve, reject) => {
    fc.listDirectory(1, null, (_, items) => resolve(items[0].handle), (_, kind, message) => reject(new Error(`${kind}: ${message}`)));
  });
}

function tree(folder, depth = 1) {
  const lines = [];
  for (const name of readdirSync(folder).sort()) {
    const status = lstatSync(path.join(folder, name));
    const what = status.isDirectory() ? 'folder' : `${status.size} bytes, mode ${(status.mode & 0o777).toString(8)}`;
    lines.push(`${'  '.repeat(depth)}${name}  (${what}, modified ${status.mtime.toISOString()})`);
    if (status.isDirectory()) lines.push(...tree(path.join(folder, name), depth + 1));
  }
  return lines;
}

// Each callback of the upload, and each chunk the engine refused, as it comes.
const show = (event) => {
  if (event[0] !== 'taken') console.log(`  ${event[0]}(${event.slice(1).join(', ')})`);
};

export async function run() {
  const mac = new SimMac().enter();
  const fc = loadAddon('filecourier');
  try {
    const home = mac.at(`Users/${os.userInfo().username}`);
    mkdirSync(home, { recursive: true });
    fc.start();
    const destination = await homeHandle(fc);
    const lastYear = Date.UTC(2025, 5, 1, 12, 0, 0);
    const peer = new SimPeer([
      { path: 'Holiday', isDirectory: true, modified: lastYear },
      { path: 'Holiday/notes.txt', data: 'Ferry at 9, lunch by the harbour.\n', modified: lastYear },
      { path: 'Holiday/photo.raw', data: Buffer.alloc(300_000, 7), modified: lastYear },
      { path: 'Holiday/empty.txt', data: '' },
      { path: 'Holiday/tools', isDirectory: true },
      { path: 'Holiday/tools/sync.sh', data: '#!/bin/sh\necho synced\n', executable: true },
    ]);

    await fc.checkUpload(destination, peer.entries());
    console.log('checkUpload: the group may be uploaded');
    console.log('upload 1, callbacks in order:');
    await peer.upload(fc, 1, destination, { onEvent: show });
    fc.keepUpload(1);
    console.log('the home folder now holds:');
    for (const line of tree(home)) console.log(line);

    await fc.checkUpload(destination, peer.entries()).catch((e) => console.log(`the same group again: ${e.kind}: ${e.message}`));

    const broken = new SimPeer([
      { path: 'Drafts', isDirectory: true },
      { path: 'Drafts/letter.txt', data: 'Dear peer,\n' },
    ]);
    console.log('upload 2, from a peer whose bytes change on the way:');
    const changed = Buffer.from('Dear pear,\n');
    await broken.upload(fc, 2, destination, {
      onEvent: show,
      answer: (request, bytes) => [{ offset: request.offset, bytes: changed, digest: broken.items[1].digest }],
    });
    console.log(`  "Drafts" left behind: ${readdirSync(home).includes('Drafts')}`);
  } finally {
    fc.stop();
    mac.close();
  }
}
