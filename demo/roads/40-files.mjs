// Browsing the simulated Mac with the file transfer engine: the roots (the home folder and the
// volumes), one folder page by page with a handle for every item, and a folder's description.
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import { SimMac, loadAddon } from '../../sim/js/simmac.mjs';

export const title = 'browsing the home folder: roots, pages of a folder, a description';

function listing(fc, id, handle) {
  return new Promise((resolve, reject) => {
    const pages = [];
    fc.listDirectory(id, handle, (_, items, last) => {
      pages.push(items);
      if (last) resolve(pages);
    }, (_, kind, message) => reject(new Error(`${kind}: ${message}`)));
  });
}

export async function run() {
  const mac = new SimMac().enter();
  const fc = loadAddon('filecourier');
  try {
    const home = mac.at(`Users/${os.userInfo().username}`);
    mkdirSync(`${home}/Documents/Reports`, { recursive: true });
    for (let i = 0; i < 450; i++) writeFileSync(`${home}/Documents/Reports/report-${String(i).padStart(3, '0')}.txt`, 'x'.repeat(i));
    writeFileSync(`${home}/Documents/.hidden-notes`, 'not listed');
    symlinkSync('Documents/Reports', `${home}/Reports link`);
    mkdirSync(mac.at('Volumes/Backup'), { recursive: true });
    mac.setState('volumes', [{ path: mac.at('Volumes/Backup'), name: 'Backup Disk' }]);

    fc.start();
    const [roots] = await listing(fc, 1, null);
    console.log('roots:');
    for (const item of roots) console.log(`  ${item.kind.padEnd(9)} ${item.displayName}  (handle of ${item.handle.length} bytes)`);

    const homeItems = (await listing(fc, 2, roots[0].handle)).flat();
    console.log(`home: ${homeItems.map((i) => `${i.displayName} [${i.kind}]`).join(', ')}`);
    const documents = homeItems.find((i) => i.name === 'Documents');
    const documentsItems = (await listing(fc, 3, documents.handle)).flat();
    console.log(`Documents: ${documentsItems.map((i) => i.displayName).join(', ')} (".hidden-notes" is hidden)`);
    const reports = documentsItems.find((i) => i.name === 'Reports');
    const pages = await listing(fc, 4, reports.handle);
    console.log(`Reports: ${pages.length} pages of ${pages.map((p) => p.length).join(', ')} items`);
    const first = pages[0][0];
    console.log(`  first item: ${JSON.stringify({ ...first, handle: `<${first.handle.length} bytes>` })}`);

    const link = homeItems.find((i) => i.name === 'Reports link');
    console.log('description of "Reports link":', await fc.describeFolder(link.handle));

    const forged = Buffer.concat([Buffer.from('/etc'), Buffer.alloc(32)]);
    await listing(fc, 5, forged).catch((e) => console.log(`a forged handle: ${e.message}`));
    fc.stop();
    fc.start(); // a new key: handles from before are refused
    await listing(fc, 6, reports.handle).catch((e) => console.log(`a handle from before the latest start: ${e.message}`));
  } finally {
    fc.stop();
    mac.close();
  }
}
