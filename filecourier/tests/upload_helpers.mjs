// Shared by the upload test files: a destination folder's handle, and the simulated peer of a
// group given as a plain list.
import { createHash } from 'node:crypto';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { handleOf, listing } from './helpers.mjs';
import { SimPeer } from '../../sim/js/peer.mjs';

/** Makes folder `name` in the home folder (if needed) and resolves with its handle. */
export async function folderHandle(fc, home, name) {
  mkdirSync(path.join(home, name), { recursive: true });
  const roots = await listing(fc, 9001, null);
  return handleOf(await listing(fc, 9002, roots.pages[0].items[0].handle), name);
}

export const sha256 = (data) => createHash('sha256').update(data).digest();

/** The simulated peer of `group`: { path, data } for a file, { path } for a folder. */
export const peerOf = (group) =>
  new SimPeer(group.map((item) => ({ ...item, isDirectory: item.data === undefined })));

/**
 * Uploads `group` into the destination under `id` from its simulated peer; resolves with how it
 * ended and the log (SimPeer.upload).
 */
export function upload(fc, id, destination, group, options) {
  return peerOf(group).upload(fc, id, destination, options);
}
