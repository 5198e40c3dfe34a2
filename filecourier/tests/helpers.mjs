// Shared by the filecourier test files: the add-on loaded into a simulated Mac of this process,
// and a listing collected to its end.
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { SimMac, loadAddon } from '../../sim/js/simmac.mjs';

/** The login name, whose home is Users/<login> in the simulated Mac. */
export const login = os.userInfo().username;

/** A simulated Mac with the user's home folder, entered by this process, and the add-on. */
export function setUp() {
  const mac = new SimMac().enter();
  mkdirSync(mac.at(`Users/${login}`), { recursive: true });
  const fc = loadAddon('filecourier');
  return { mac, fc, home: mac.at(`Users/${login}`) };
}

/** Makes folder `relative` under the simulation root with `count` empty files; its path. */
export function folderOf(mac, relative, count) {
  const dir = mac.at(relative);
  mkdirSync(dir, { recursive: true });
  for (let i = 0; i < count; i++) writeFileSync(path.join(dir, `f${i}`), '');
  return dir;
}

/** Starts a listing; resolves with its pages and its error (if any) once it ends. */
export function listing(fc, id, handle) {
  return new Promise((resolve) => {
    const pages = [];
    fc.listDirectory(
      id,
      handle,
      (gotId, items, last) => {
        pages.push({ id: gotId, items, last });
        if (last) resolve({ pages });
      },
      (gotId, kind, message) => resolve({ pages, error: { id: gotId, kind, message } }),
    );
  });
}

/** The handle of the listed item called `name` in a folder listing's pages. */
export function handleOf(result, name) {
  for (const page of result.pages) for (const item of page.items) if (item.name === name) return item.handle;
  throw new Error(`no item ${name}`);
}

/** The threads of this process: a started engine runs two workers of its own. */
export const threads = () => readdirSync('/proc/self/task').length;
