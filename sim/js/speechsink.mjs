// The speech provider extension in the simulated Mac: `speechsink` installed in the application
// bundle and run under the stand-in extension host (one JSON request a line on its standard
// input, one answer a line on its standard output, in request order), and the host
// application's side of the "vsynth" socket in the application group's container.
import { mkdirSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { copyProgram } from './fakes.mjs';

/** Where the application bundle holds the extension's executable. */
export const extensionPlace =
  'Applications/Zol.app/Contents/PlugIns/Speechsink.appex/Contents/MacOS/speechsink';

/** The application group's container (made when `make` is true); the socket lies in it. */
export function groupContainer(mac, { make = true } = {}) {
  const folder = mac.at(`Users/${os.userInfo().username}/Library/Group Containers/K2QW9ZV4RB.zol`);
  if (make) mkdirSync(folder, { recursive: true });
  return folder;
}

/** Copies the built `speechsink` to its place in the bundle; returns the copy's path. */
export function installSpeechsink(mac) {
  return copyProgram(mac, 'speechsink', extensionPlace);
}

/** One connection the listener took: its bytes so far, and the host's two ways to end it. */
class Connection {
  constructor(socket) {
    this.socket = socket;
    this.data = Buffer.alloc(0);
    this.ended = new Promise((resolve) => socket.on('end', resolve));
    socket.on('data', (chunk) => { this.data = Buffer.concat([this.data, chunk]); });
    socket.on('error', () => {});
  }

  /** Resolves to the text up to and including the first line feed, or to all of it once end of
   *  stream comes first. */
  async line() {
    for (;;) {
      const at = this.data.indexOf(0x0a);
      if (at >= 0) return this.data.subarray(0, at + 1).toString('utf8');
      if (this.socket.readableEnded) return this.data.toString('utf8');
      await Promise.race([new Promise((r) => this.socket.once('data', r)), this.ended]);
    }
  }

  /** Ends the utterance with one byte. */
  answer() { this.socket.end(Buffer.from('!')); }

  /** Ends the utterance by closing. */
  close() { this.socket.destroy(); }
}

/** The host's listener on the "vsynth" socket. Connections that carry no data and end at once
 *  are the extension's probes; `utterance()` resolves to the next one that carries a line. */
export class VsynthListener {
  static async listen(mac) {
    const listener = new VsynthListener(path.join(groupContainer(mac), 'vsynth'));
    await new Promise((resolve, reject) => {
      listener.server.once('error', reject);
      listener.server.listen(listener.path, resolve);
    });
    return listener;
  }

  constructor(socketPath) {
    this.path = socketPath;
    this.probes = 0;
    this.waiting = [];
    this.pending = [];
    this.server = net.createServer((socket) => {
      const connection = new Connection(socket);
      socket.once('data', () => this.deliver(connection));
      connection.ended.then(() => { if (connection.data.length === 0) this.probes += 1; });
    });
  }

  deliver(connection) {
    const next = this.waiting.shift();
    if (next) next(connection);
    else this.pending.push(connection);
  }

  /** The next connection that sends something. */
  utterance() {
    const ready = this.pending.shift();
    return ready ? Promise.resolve(ready) : new Promise((resolve) => this.waiting.push(resolve));
  }

  close() {
    return new Promise((resolve) => this.server.close(() => resolve()));
  }
}

/** `speechsink` under the extension host: `request(object)` resolves to its answer. */
export class ExtensionHost {
  constructor(mac, file = installSpeechsink(mac)) {
    this.child = mac.spawn(file, [], { stdio: ['pipe', 'pipe', 'pipe'] });
    this.stderr = '';
    this.child.stderr.on('data', (d) => { this.stderr += d; });
    this.exited = new Promise((resolve) => this.child.on('exit', (code, signal) => resolve({ code, signal })));
    this.answers = [];
    this.lines = createInterface({ input: this.child.stdout });
    this.lines.on('line', (line) => this.answers.shift()?.(JSON.parse(line)));
  }

  /** Sends one request line (an object, or a raw string) and resolves to its answer. */
  request(request) {
    const answer = new Promise((resolve) => this.answers.push(resolve));
    this.child.stdin.write(`${typeof request === 'string' ? request : JSON.stringify(request)}\n`);
    return answer;
  }

  /** Ends the input and resolves to how the host ended. */
  end() {
    this.child.stdin.end();
    return this.exited;
  }
}
