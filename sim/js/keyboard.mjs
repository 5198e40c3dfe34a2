// The keyboard road of the simulated Mac for tests, benchmarks and the demo: the HID registry
// (`zolsim hidd`), rootwarden's keyboard grabber with its "opened"/"closed" lines, and clients of
// the grabber socket.
import { appendFileSync, existsSync, mkdirSync, realpathSync, statSync } from 'node:fs';
import net from 'node:net';
import { createInterface } from 'node:readline';
import { program } from './simmac.mjs';

export const grabberSocket = 'private/var/run/app.zolhub.KeyboardGrabber.sock';

/** Starts `zolsim hidd` and waits until the registry accepts connections. */
export async function startHidd(mac) {
  const child = mac.spawn(program('zolsim'), ['hidd']);
  await mac.until(() => child.exitCode !== null || existsSync(mac.at('sim/hid.sock')), { what: 'hidd' });
  if (child.exitCode !== null) throw new Error(`zolsim hidd ended with status ${child.exitCode}`);
  return child;
}

/** Lists this node executable as one of the application's own (the grabber's clients here). */
export function signNode(mac) {
  appendFileSync(mac.at('sim/codesign'), `exe K2QW9ZV4RB ${realpathSync(process.execPath)}\n`);
}

/** Starts rootwarden and waits until its keyboard grabber listens; `child.lines` collects its
 *  standard output, one entry a line. */
export async function startGrabber(mac, args = [], options = {}) {
  mkdirSync(mac.at('private/var/run'), { recursive: true });
  const child = mac.spawn(program('rootwarden'), args, options);
  child.lines = [];
  if (child.stdout) createInterface({ input: child.stdout }).on('line', (l) => child.lines.push(l));
  const ready = () => {
    try {
      return statSync(mac.at(grabberSocket)).isSocket() && (statSync(mac.at(grabberSocket)).mode & 0o777) === 0o777;
    } catch {
      return false;
    }
  };
  await mac.until(() => child.exitCode !== null || ready(), { what: 'the keyboard grabber socket' });
  if (child.exitCode !== null) throw new Error(`rootwarden ended with status ${child.exitCode}`);
  return child;
}

/** Connects to the grabber socket; `client.data` collects what arrives, `client.ended` tells
 *  whether the daemon has closed the connection. */
export function connectGrabber(mac) {
  return new Promise((resolve, reject) => {
    const socket = net.createConnection(mac.at(grabberSocket));
    socket.data = Buffer.alloc(0);
    socket.ended = false;
    socket.on('data', (d) => (socket.data = Buffer.concat([socket.data, d])));
    socket.on('end', () => (socket.ended = true));
    socket.on('close', () => (socket.ended = true));
    socket.once('connect', () => resolve(socket));
    socket.once('error', reject);
  });
}

/** `zolsim hid add ARGS...`: the new device's registry entry ID, as a string. */
export function addDevice(mac, ...args) {
  return mac.zolsim('hid', 'add', ...args).trim();
}

/** `zolsim hid value ID PAGE USAGE INT`: who received the value. */
export function postValue(mac, id, page, usage, value, ...more) {
  return mac.zolsim('hid', 'value', String(id), String(page), String(usage), String(value), ...more).trim();
}

/** `zolsim hid list` as a map from ID to its state ("free", "seized PID", "opened PID..."). */
export function deviceStates(mac) {
  const states = new Map();
  for (const line of mac.zolsim('hid', 'list').split('\n').filter(Boolean)) {
    const [id, , , ...state] = line.split(' ');
    states.set(id, state.join(' '));
  }
  return states;
}
