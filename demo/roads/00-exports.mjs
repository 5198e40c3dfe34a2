// Every built add-on, loaded into this host, with the keys of its exports object in order.
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { buildDir, loadAddon } from '../../sim/js/simmac.mjs';

export const title = 'the built add-ons and their exports';

export async function run() {
  const names = readdirSync(path.join(buildDir, 'addons'))
    .filter((f) => f.endsWith('.node') && !f.startsWith('test_'))
    .map((f) => f.slice(0, -'.node'.length))
    .sort();
  for (const name of names) {
    const exports = loadAddon(name);
    const keys = Object.keys(exports);
    console.log(`${name}: ${keys.length ? keys.join(', ') : '(no functions)'}`);
  }
}
