// Shared by the upload test files: a destination folder's handle, and a peer that answers an
// upload's requests from the bytes it holds, as the host would.
import { createHash } from 'node:crypto';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { handleOf, listing } from './helpers.mjs';

/** Makes folder `name` in the home folder (if needed) and resolves with its handle. */
export async function folderHandle(fc, home, name) {
  mkdirSync(path.join(home, name), { recursive: true });
  const roots = await listing(fc, 9001, null);
  return handleOf(await listing(fc, 9002, roots.pages[0].items[0].handle), name);
}

export const sha256 = (data) => createHash('sha256').update(data).digest();

/** The entry of an item of `group`: { path, data } for a file, { path } for a folder. */
export const entryOf = (item) => ({
  path: item.path,
  isDirectory: item.data === undefined,
  size: item.data?.length ?? 0,
  modified: item.modified ?? null,
  ...(item.executable ? { executable: true } : {}),
});

/**
 * Uploads `group` into the destination under `id`. Every event and settled chunk is recorded in
 * order in `log`; `answer(request, data)` may give the chunks of a request (default: one chunk
 * with its digest when it ends the file); `onRequest(request)` runs before the answer and may
 * return false to leave the request unanswered. Resolves with how it ended ('complete' once every
 * chunk has settled, 'rejected', or 'failed' at the first chunk refused) and the log.
 */
export function upload(fc, id, destination, group, { answer, onRequest } = {}) {
  const log = [];
  const gives = [];
  return new Promise((resolve) => {
    const done = (how) => resolve({ how, log });
    // Every chunk of a request is handed over at once, in order, as the host does.
    const give = (request) => {
      const { fileIndex, offset, length, number } = request;
      const data = group[fileIndex].data;
      const chunks = answer?.(request, data) ?? [{
        offset, bytes: data.subarray(offset, offset + length),
        digest: offset + length === data.length ? sha256(data) : undefined,
      }];
      return Promise.all(chunks.map((chunk) =>
        fc.writeFileChunk(id, number, fileIndex, chunk.offset, chunk.bytes, chunk.digest).then(
          () => log.push(['taken', number]),
          (e) => {
            log.push(['failed', number, e.kind, e.message]);
            done('failed');
          })));
    };
    fc.beginUpload(id, destination, group.map(entryOf),
      (gotId) => log.push(['accepted', gotId]),
      (gotId, kind, message) => {
        log.push(['rejected', gotId, kind, message]);
        done('rejected');
      },
      (gotId, number, fileIndex, offset, length) => {
        log.push(['request', gotId, number, fileIndex, offset, length]);
        const request = { number, fileIndex, offset, length };
        if (onRequest?.(request) !== false) gives.push(give(request));
      },
      (gotId) => {
        log.push(['complete', gotId]);
        // The chunk that completed the upload settles after onComplete.
        Promise.all(gives).then(() => done('complete'));
      });
  });
}
