// Sending files to the peer, then tidying up: a group is built from a selection in the simulated
// home folder, a simulated peer asks for its byte ranges and checks each file against the digest
// that comes with its last piece; then one item is renamed and another moved to the Trash, which
// the desktop's own tools can read back.
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { SimMac, loadAddon } from '../../sim/js/simmac.mjs';
import { receiveSend } from '../../sim/js/peer.mjs';

export const title = 'sending a folder to the peer, renaming an item and moving one to the Trash';

function listing(fc, id, handle) {
  return new Promise((resolve, reject) => {
    const items = [];
    fc.listDirectory(id, handle, (_, page, last) => {
      items.push(...page);
      if (last) resolve(items);
    }, (_, kind, message) => reject(new Error(`${kind}: ${message}`)));
  });
}

function build(fc, id, handles) {
  return new Promise((resolve, reject) => {
    fc.buildTransferGroup(id, handles, 'windows', (entries, handles, skipped) => resolve({ entries, handles, skipped }),
      (kind, message) => reject(new Error(`${kind}: ${message}`)));
  });
}

const show = (record) => {
  if (record[0] === 'request') console.log(`  sendRequest(request ${record[1]}, file ${record[2]}, offset ${record[3]}, length ${record[4]})`);
  else if (record[0] === 'answer') console.log(`    answered in ${record[5]} piece(s)${record[6] ? `, digest ${record[6].slice(0, 16)}...` : ''}`);
  else console.log(`  onError(${record.slice(1).join(', ')})`);
};

export async function run() {
  const mac = new SimMac().enter();
  const fc = loadAddon('filecourier');
  try {
    const home = mac.at(`Users/${os.userInfo().username}`);
    mkdirSync(`${home}/Projects/Garden/plans`, { recursive: true });
    writeFileSync(`${home}/Projects/Garden/notes.txt`, 'Tomatoes by the south wall.\n');
    writeFileSync(`${home}/Projects/Garden/plans/layout.svg`, Buffer.alloc(300_000, 0x20));
    writeFileSync(`${home}/Projects/Garden/plans/empty.txt`, '');
    writeFileSync(`${home}/Projects/old draft.txt`, 'no longer needed\n');
    writeFileSync(`${home}/Projects/todo.txt`, 'water the plants\n');
    fc.start();

    const [homeRoot] = await listing(fc, 1, null);
    const projects = (await listing(fc, 2, homeRoot.handle)).find((i) => i.name === 'Projects');
    const items = await listing(fc, 3, projects.handle);
    const byName = (name) => items.find((i) => i.name === name).handle;
    const group = await build(fc, 4, [byName('Garden')]);
    console.log('the group built from Projects/Garden:');
    for (const entry of group.entries) console.log(`  ${entry.path}${entry.isDirectory ? '/' : `  (${entry.size} bytes)`}`);

    console.log('send 1, the peer asking for ranges (4 requests open at most):');
    const sent = await receiveSend(fc, 1, group.entries, group.handles, { onEvent: show });
    const checked = group.entries.map((e, i) => (e.isDirectory || e.size === 0 ? null : sent.digests[i] === sent.arrived[i])).filter((ok) => ok !== null);
    console.log(`  the send ended ${sent.how}; ${checked.filter(Boolean).length} of ${checked.length} files match their digests`);

    await fc.renameItem(byName('todo.txt'), 'To do.txt');
    console.log(`renameItem("todo.txt", "To do.txt"): Projects now holds ${readdirSync(`${home}/Projects`).sort().join(', ')}`);
    await fc.renameItem(byName('old draft.txt'), 'Garden').catch((e) => console.log(`renameItem("old draft.txt", "Garden"): ${e.kind}: ${e.message}`));

    await fc.deleteItems([byName('old draft.txt')]);
    const trash = path.join(home, '.local/share/Trash');
    console.log(`deleteItems(["old draft.txt"]): the Trash holds ${readdirSync(path.join(trash, 'files')).join(', ')}; its info file says:`);
    for (const line of readFileSync(path.join(trash, 'info', 'old draft.txt.trashinfo'), 'utf8').trimEnd().split('\n')) console.log(`  ${line}`);
    await fc.deleteItems([byName('old draft.txt')]).catch((e) => console.log(`deleteItems of the same item again: ${e.kind} after ${e.moved} moved: ${e.message.replace(home, '~')}`));
  } finally {
    fc.stop();
    mac.close();
  }
}
