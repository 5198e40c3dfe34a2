// The demo host: loads the built add-ons in a fresh simulated Mac and walks each road that exists,
// one file of demo/roads/ after another, in the order of their names.
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
if (process.argv[2]) process.env.ZOL_BUILD_DIR = path.resolve(process.argv[2]);
process.env.ZOL_SOURCE_DIR ??= path.resolve(here, '..');

const roads = readdirSync(path.join(here, 'roads')).filter((f) => f.endsWith('.mjs')).sort();
for (const file of roads) {
  const road = await import(pathToFileURL(path.join(here, 'roads', file)));
  console.log(`\n== ${road.title ?? file}`);
  await road.run();
}
