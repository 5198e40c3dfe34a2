// A simulated remote peer for file transfers: the far side of a session, which offers a group of
// files and folders and hands their bytes over as the engine asks for them, with each file's
// SHA-256 on the piece that ends it, as a peer on the network does; and, for a send, the side
// that asks the engine for the ranges of a group it was offered and checks what arrives.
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
   * upload `id`, answering each request at once, in order, as the host does. Resolves with how it
   * ended ('complete' once every chunk has settled, 'rejected', or 'failed' at the first chunk
   * refused) and every callback and settled chunk in the order it came (`['request', id, number,
   * fileIndex, offset, length]`, `['taken', number]`, `['failed', number, kind, message]`, ...).
   * `answer(request, bytes)` may give other chunks for a request (`[{ offset, bytes, digest }]`,
   * or a promise of them), to play a peer that goes wrong; `onRequest(request)` runs first and may return false to leave
   * the request unanswered; `onEvent` sees each record as it comes.
   */
  upload(fc, id, destination, { answer, onRequest, onEvent } = {}) {
    const log = [];
    const note = (record) => {
      log.push(record);
      onEvent?.(record);
    };
    const settling = [];
    return new Promise((resolve) => {
      const done = (how) => {
        for (const index of [...this.descriptors.keys()]) this.forget(index);
        resolve({ how, log });
      };
      // Requests are answered in the order they came, also when an answer takes a while.
      let answered = Promise.resolve();
      const give = (request) => {
        const { number, fileIndex, offset, length } = request;
        const item = this.items[fileIndex];
        const bytes = this.read(fileIndex, offset, length);
        const sent = answered.then(async () => {
          const chunks = (await answer?.(request, bytes)) ?? [
            { offset, bytes, digest: offset + length === item.size ? item.digest : undefined },
          ];
          return chunks.map((chunk) =>
            fc.writeFileChunk(id, number, fileIndex, chunk.offset, chunk.bytes, chunk.digest).then(
              () => note(['taken', number]),
              (e) => {
                note(['failed', number, e.kind, e.message]);
                done('failed');
              }));
        });
        answered = sent;
        return sent.then((settled) => Promise.all(settled));
      };
      fc.beginUpload(
        id,
        destination,
        this.entries(),
        (gotId) => note(['accepted', gotId]),
        (gotId, kind, message) => {
          note(['rejected', gotId, kind, message]);
          done('rejected');
        },
        (gotId, number, fileIndex, offset, length) => {
          note(['request', gotId, number, fileIndex, offset, length]);
          const request = { number, fileIndex, offset, length };
          if (onRequest?.(request) !== false) settling.push(give(request));
        },
        (gotId) => {
          note(['complete', gotId]);
          // The chunk that completed the upload settles after onComplete.
          Promise.all(settling).then(() => done('complete'));
        },
      );
    });
  }
}

/**
 * The peer's side of a send: receives the group of `entries` with their `handles` (as
 * buildTransferGroup's onBuilt gives them) through `fc` as transfer `id`. Each file is asked for
 * from its start in ranges of `length` bytes (262144 by default), at most `waiting` (4) requests
 * open at once, and the host reports room after each whole answer, as it does once it has sent
 * an answer on (with `roomAt` 'firstPiece': as soon as an answer's first piece is in, as a host
 * that forwards pieces while they come does). Resolves with how it ended ('complete', or 'failed' with `error` { kind, message }),
 * for each file the digest the engine gave and the SHA-256 of the bytes that arrived (hex; null
 * for a folder), and the log: `['request', requestId, fileIndex, offset, length]`, `['answer',
 * requestId, fileIndex, offset, length, pieces, digest or null]`, `['error', kind, message]`.
 * `onEvent` sees each record as it comes, before the next request goes out. With `hash` false the
 * bytes are not hashed (`arrived` holds nulls), as for a peer whose check the host does not wait
 * for. The send is aborted at its end.
 */
export function receiveSend(fc, id, entries, handles, { length = 262144, waiting = 4, onEvent, hash = true, roomAt = 'answer' } = {}) {
  const log = [];
  const note = (record) => {
    log.push(record);
    onEvent?.(record);
  };
  const ranges = [];
  entries.forEach((entry, fileIndex) => {
    if (entry.isDirectory) return;
    for (let offset = 0; offset < entry.size; offset += length)
      ranges.push({ fileIndex, offset, length: Math.min(length, entry.size - offset) });
  });
  const hashes = entries.map((entry) => (entry.isDirectory || !hash ? null : createHash('sha256')));
  const given = entries.map(() => null);
  const open = new Map();
  let next = 0;
  return new Promise((resolve) => {
    let ended = false;
    const finish = (how, error) => {
      if (ended) return;
      ended = true;
      fc.abortSend(id);
      const arrived = hashes.map((hash) => (hash === null ? null : hash.digest('hex')));
      resolve({ how, error, digests: given, arrived, log });
    };
    const ask = () => {
      while (open.size < waiting && next < ranges.length) {
        const requestId = next;
        const range = ranges[next++];
        open.set(requestId, { ...range, received: 0, pieces: 0 });
        note(['request', requestId, range.fileIndex, range.offset, range.length]);
        fc.sendRequest(id, requestId, range.fileIndex, range.offset, range.length);
      }
    };
    fc.beginSend(
      id,
      entries,
      handles,
      (_, requestId, fileIndex, offset, data, digest) => {
        if (ended) return;
        const request = open.get(requestId);
        hashes[fileIndex]?.update(data);
        request.received += data.length;
        request.pieces += 1;
        if (roomAt === 'firstPiece' && request.pieces === 1) fc.sendRoom(id);
        if (digest !== null) given[fileIndex] = Buffer.from(digest).toString('hex');
        if (request.received < request.length) return;
        open.delete(requestId);
        note(['answer', requestId, fileIndex, request.offset, request.length, request.pieces, digest === null ? null : given[fileIndex]]);
        if (next === ranges.length && open.size === 0) return finish('complete');
        if (roomAt !== 'firstPiece') fc.sendRoom(id);
        ask();
      },
      (_, kind, message) => {
        note(['error', kind, message]);
        finish('failed', { kind, message });
      },
    );
    if (ranges.length === 0) finish('complete');
    else ask();
  });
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
