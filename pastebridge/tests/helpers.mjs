// Shared by the pastebridge test files: the add-on in a simulated Mac entered by this process,
// the events of `start` as they come, and file group descriptors read and made as the peer does.
import { createHash } from 'node:crypto';
import { SimMac, loadAddon } from '../../sim/js/simmac.mjs';

export const RECORD = 592;

/** A simulated Mac entered by this process, the add-on, and the events of its `start`. */
export function setUp() {
  const mac = new SimMac().enter();
  const pb = loadAddon('pastebridge');
  pb.stop(); // a test that failed before its end may have left it running
  const events = [];
  const start = () => pb.start((event) => events.push(event));
  const close = () => {
    pb.stop();
    mac.close();
  };
  return { mac, pb, events, start, close };
}

/** What `zolsim pb show` says. */
export const shown = (mac) => JSON.parse(mac.zolsim('pb', 'show'));

/** Copies as another application does (`zolsim pb copy ARGS...`). */
export const copy = (mac, ...args) => mac.zolsim('pb', 'copy', ...args);

/** Waits for the poll to have seen the pasteboard's current change count: copies nothing onto
 * a clipboard of our own and waits for the event that follows, so that every earlier change
 * has been looked at by then. Returns the events that came before the marker. */
export async function settled(mac, events) {
  const marker = `marker ${Math.random()}`;
  copy(mac, '--text', marker);
  await mac.until(() => events.some((e) => e.type === 'text' && e.text === marker), { what: 'the poll' });
  const at = events.findIndex((e) => e.type === 'text' && e.text === marker);
  return events.splice(0, events.length).slice(0, at);
}

/** The SHA-256 digest that names a group. */
export const digestOf = (blob) => createHash('sha256').update(blob).digest();

/** The entries of a descriptor blob: name, folder, size, flags. */
export function parseDescriptor(blob) {
  const count = blob.readUInt32LE(0);
  const entries = [];
  for (let i = 0; i < count; i++) {
    const r = blob.subarray(4 + RECORD * i, 4 + RECORD * (i + 1));
    const units = [];
    for (let u = 0; u < 260; u++) {
      const unit = r.readUInt16LE(72 + 2 * u);
      if (unit === 0) break;
      units.push(unit);
    }
    entries.push({
      name: String.fromCharCode(...units),
      folder: (r.readUInt32LE(36) & 0x10) !== 0,
      size: r.readUInt32LE(64) * 2 ** 32 + r.readUInt32LE(68),
      flags: r.readUInt32LE(0),
      attributes: r.readUInt32LE(36),
    });
  }
  return entries;
}

/** A peer's descriptor of `entries` ({name, folder, size}), as the peer's shell writes it. */
export function makeDescriptor(entries) {
  const blob = Buffer.alloc(4 + RECORD * Math.max(entries.length, 1));
  blob.writeUInt32LE(entries.length, 0);
  entries.forEach((e, i) => {
    const at = 4 + RECORD * i;
    blob.writeUInt32LE(0x80000044, at);
    blob.writeUInt32LE(e.folder ? 0x10 : 0, at + 36);
    const size = e.size ?? 0;
    blob.writeUInt32LE(Math.floor(size / 2 ** 32), at + 64);
    blob.writeUInt32LE(size % 2 ** 32, at + 68);
    const units = Buffer.from(e.name, 'utf16le');
    units.copy(blob, at + 72, 0, Math.min(units.length, 520));
  });
  return blob;
}

/** A peer that serves `files` (index to Buffer) through requestChunk and logs each request. */
export function peerServing(files) {
  const requests = [];
  const requestChunk = (index, position, buffer, done) => {
    requests.push([index, position]);
    const data = files[index] ?? Buffer.alloc(0);
    done(data.copy(buffer, 0, position, Math.min(data.length, position + buffer.length)));
  };
  return { requests, requestChunk };
}

/** Calls writeFileGroup and resolves with its events once "finished" comes. */
export function written(pb, events = []) {
  return new Promise((resolve) => {
    pb.writeFileGroup((event) => {
      events.push(event);
      if (event.type === 'finished') resolve(events);
    });
  });
}
