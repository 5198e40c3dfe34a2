// The fake driver service (zolsim vhidd) as tests and the demo see it: started for one protocol,
// its received messages read back from its log, and the input reports taken out of the posts.
import { readFileSync, existsSync } from 'node:fs';
import { program } from './simmac.mjs';

// Size of a logged post message, per protocol: the keyboard post and the other three. Every post
// ends with its report, copied unchanged.
export const PROTOCOLS = {
  v2: { keyboard: 77, other: 75 },
  v2_4: { keyboard: 77, other: 75 },
  v3: { keyboard: 73, other: 71 },
  v3_1: { keyboard: 73, other: 71 },
  v5: { keyboard: 73, other: 71 },
  v7: { keyboard: 83, other: 81 },
  v8: { keyboard: 83, other: 81 },
};

/** Starts `zolsim vhidd --protocol PROTOCOL` and waits for it to say it is ready. */
export async function startDriver(mac, protocol, ...options) {
  const child = mac.spawn(program('zolsim'), ['vhidd', '--protocol', protocol, ...options]);
  let out = '';
  child.stdout.on('data', (chunk) => (out += chunk));
  await mac.until(() => out.includes('ready'), { what: `vhidd ${protocol} ready` });
  return child;
}

/** The bytes of every message the service received, in order. */
export function received(mac) {
  const file = mac.at('sim/vhidd.log');
  if (!existsSync(file)) return [];
  return readFileSync(file, 'utf8')
    .split('\n')
    .map((line) => line.split(' '))
    .filter((fields) => fields[1] === 'recv')
    .map((fields) => Buffer.from(fields[2] ?? '', 'hex'));
}

/** The input reports that reached the service, in order, as Buffers. */
export function reports(mac, protocol) {
  const sizes = PROTOCOLS[protocol];
  const out = [];
  for (const message of received(mac)) {
    if (message.length === sizes.keyboard && message[message.length - 67] === 1) {
      out.push(message.subarray(message.length - 67));
    } else if (message.length === sizes.other && [2, 3, 4].includes(message[message.length - 65])) {
      out.push(message.subarray(message.length - 65));
    }
  }
  return out;
}

/** Waits until `count` reports have reached the service, and returns them. */
export async function waitReports(mac, protocol, count) {
  await mac.until(() => reports(mac, protocol).length >= count, {
    what: `${count} reports over ${protocol}`,
  });
  return reports(mac, protocol);
}

/** A keyboard report: id 1, the modifier bits, a reserved 0, then 32 little-endian slots. */
export function keyboardReport(modifiers, keys = []) {
  const report = Buffer.alloc(67);
  report[0] = 1;
  report[1] = modifiers;
  keys.forEach((usage, i) => report.writeUInt16LE(usage, 3 + 2 * i));
  return report;
}

/** A 65-byte report of id `id` with the keys in its slots. */
export function keySlotReport(id, keys = []) {
  const report = Buffer.alloc(65);
  report[0] = id;
  keys.forEach((usage, i) => report.writeUInt16LE(usage, 1 + 2 * i));
  return report;
}
