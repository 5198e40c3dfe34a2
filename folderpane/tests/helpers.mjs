// The window as the host and a person see it: open it in a simulated Mac that this process lives
// in, collect its events, and act on it through `zolsim ui`, always asynchronously, since the
// window is served from this process's own event loop.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { SimMac, loadAddon, program } from '../../sim/js/simmac.mjs';

export const folderpane = loadAddon('folderpane');
const run = promisify(execFile);

export const menu = [
  { id: 'open', label: 'Open', shortcut: 'Cmd+O' },
  null,
  { id: 'rename', label: 'Rename', shortcut: 'F2' },
  { id: 'trash', label: 'Move to Trash', shortcut: 'Cmd+Backspace' },
];

export const options = (more = {}) => ({
  labels: ['This Mac', 'Remote'],
  menu,
  title: 'Copy files',
  instructions: 'Pick files on either side.',
  close: 'Close',
  rename: 'Rename',
  cancel: 'Cancel',
  progress: 'Copy progress',
  ...more,
});

/** Opens the window in a fresh simulated Mac; `events` fills as they arrive. */
export function openWindow(more = {}, { before } = {}) {
  const mac = new SimMac().enter();
  before?.(mac);
  const events = [];
  try {
    folderpane.open(options(more), (e) => events.push(e));
  } catch (e) {
    mac.close();
    throw e;
  }
  const pane = {
    mac,
    events,
    /** Runs `zolsim ui ARGS...` and gives its standard output. */
    ui: async (...args) => (await run(program('zolsim'), ['ui', ...args], { env: mac.env })).stdout,
    tree: async () => JSON.parse(await pane.ui('tree')),
    /** Waits until `count` events have arrived and gives them. */
    eventsUntil: async (count) => {
      await mac.until(() => events.length >= count, { what: `${count} events` });
      return events.slice(0, count);
    },
    close: () => {
      folderpane.close();
      mac.close();
    },
  };
  return pane;
}

/** Every node of a tree, depth first. */
export function* nodes(node) {
  yield node;
  for (const child of node.children ?? []) yield* nodes(child);
}

/** The first node whose role and label match. */
export function find(tree, role, label) {
  for (const n of nodes(tree)) if (n.role === role && (label === undefined || n.label === label)) return n;
  return undefined;
}

/** Runs `body(pane)` with an open window, closing it whatever happens. */
export async function withWindow(more, body) {
  const pane = openWindow(more);
  try {
    await body(pane);
  } finally {
    pane.close();
  }
}

/** A control connection kept open to this process's window: `request(obj)` answers one line. */
export async function controlConnection(mac) {
  const { createConnection } = await import('node:net');
  const socket = createConnection(mac.at(`sim/ui/${process.pid}.sock`));
  await new Promise((resolve, reject) => {
    socket.once('connect', resolve);
    socket.once('error', reject);
  });
  let buffered = '';
  const waiting = [];
  socket.setEncoding('utf8');
  socket.on('data', (chunk) => {
    buffered += chunk;
    for (let end; (end = buffered.indexOf('\n')) >= 0;) {
      const line = buffered.slice(0, end);
      buffered = buffered.slice(end + 1);
      waiting.shift()?.(JSON.parse(line));
    }
  });
  return {
    /** Sends each request in one write; resolves with their answers in order. */
    send: (...requests) => {
      const answers = requests.map(() => new Promise((resolve) => waiting.push(resolve)));
      socket.write(requests.map((r) => `${JSON.stringify(r)}\n`).join(''));
      return Promise.all(answers);
    },
    close: () => socket.destroy(),
  };
}

