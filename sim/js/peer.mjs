// A simulated remote peer for file transfers: the far side of a session, which offers a group of
// files and folders and hands their bytes over as the engine asks for them, with each file's
// SHA-256 on the piece that ends it, as a peer on the network does.
import { closeSync, openSync, readSync, statSync } from 'node:fs';
import { createHash } from 'node:crypto';

/**
 * One item the peer offers, in group order: `path` ("/"-separated, relative), `isDirectory`, and
 * for a file its bytes, either `data` (a Buffer or a string) or `file` (the absolute path of a
 * file on this machine, read as the engine asks); `modified` (milliseconds since 1970) and
 * `executable` are passed on as the peer states them.
 */
export class SimPeer {
  constructor(items) {
    this.items = items.map((item) => {
      const isDirectory = item.isDirectory === true;
      const data = typeof item.data === 'string' ? Buffer.from(item.data) : item.data;
      const peerItem = { ...item, isDirectory, data };
      if (!isDirectory) {
        peerItem.size = data !== undefined ? data.length : statSync(item.file).size;
        peerItem.digest = item.digest ?? digestOf(peerItem);
      }
      return peerItem;
    });
    this.descriptors = new Map();
  }

  /** The group as the engine takes it: `checkUpload` and `beginUpload`'s entries. */
  entries() {
    return this.items.map((item) => {
      const entry = { path: item.path, isDirectory: item.isDirectory, size: item.isDirectory ? 0 : item.size };
      if (item.modified !== undefined) entry.modified = item.modified;
      if (!item.isDirectory && item.executable) entry.executable = true;
      return entry;
    });
  }

  /** The bytes of `length` at `offset` of the item at `index`. */
  read(index, offset, length) {
    const item = this.items[index];
    if (item.data !== undefined) return item.data.subarray(offset, offset + length);
    const bytes = Buffer.allocUnsafe(length);
    let fd = this.descriptors.get(index);
    if (fd === undefined) this.descriptors.set(index, (fd = openSync(item.file, 'r')));
    let done = 0;
    while (done < length) {
      const n = readSync(fd, bytes, done, length - done, offset + done);
      if (n === 0) break;
      done += n;
    }
    if (offset + length >= item.size) this.forget(index);
    return bytes.subarray(0, done);
  }

  forget(index) {
    const fd = this.descriptors.get(index);
    if (fd !== undefined) closeSync(fd);
    this.descriptors.delete(index);
  }

  /**
   * Uploads the group into the folder of `destination` (a handle) through `fc` (filecourier) as
   * upload `id`. Resolves once the upload has completed, with every callback in the order it came
   * (`[name, ...arguments]`); rejects with the failure when it was refused or one of its chunks
   * failed. `answer(request)` may change what is sent for a request (`{ data, digest }`), to play
   * a peer that goes wrong; `onEvent` sees each callback as it comes.
   */
  upload(fc, id, destination, { answer, onEvent } = {}) {
    const events = [];
    const seen = (event) => {
      events.push(event);
      onEvent?.(event);
    };
    return new Promise((resolve, reject) => {
      const fail = (error) => {
        for (const index of this.descriptors.keys()) this.forget(index);
        error.events = events;
        reject(error);
      };
      fc.beginUpload(
        id,
        destination,
        this.entries(),
        (uploadId) => seen(['accepted', uploadId]),
        (uploadId, kind, message) => {
          seen(['rejected', uploadId, kind, message]);
          fail(Object.assign(new Error(message), { kind }));
        },
        (uploadId, requestId, fileIndex, offset, length) => {
          seen(['request', uploadId, requestId, fileIndex, offset, length]);
          const item = this.items[fileIndex];
          let chunk = { data: this.read(fileIndex, offset, length) };
          if (offset + length === item.size) chunk.digest = item.digest;
          if (answer) chunk = answer({ requestId, fileIndex, offset, length, ...chunk });
          fc.writeFileChunk(uploadId, requestId, fileIndex, offset, chunk.data, chunk.digest).catch(fail);
        },
        (uploadId) => {
          seen(['complete', uploadId]);
          resolve(events);
        },
      );
    });
  }
}

function digestOf(item) {
  const hash = createHash('sha256');
  if (item.data !== undefined) return hash.update(item.data).digest();
  const fd = openSync(item.file, 'r');
  try {
    const block = Buffer.allocUnsafe(1 << 20);
    for (let n; (n = readSync(fd, block, 0, block.length, null)) > 0; ) hash.update(block.subarray(0, n));
    return hash.digest();
  } finally {
    closeSync(fd);
  }
}
