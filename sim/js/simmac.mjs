// A fresh simulated Mac for one JavaScript test file or demo: a short temporary root, the built
// add-ons and programs, and `zolsim` to act as the system, a user or an outside peer would.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = process.env.ZOL_SOURCE_DIR ?? path.resolve(here, '../..');
export const buildDir = process.env.ZOL_BUILD_DIR ?? path.join(sourceDir, 'build/default');
const require = createRequire(import.meta.url);

/** The path of the built program NAME. */
export function program(name) {
  return path.join(buildDir, 'bin', name);
}

/** Loads the built add-on NAME. */
export function loadAddon(name) {
  return require(path.join(buildDir, 'addons', `${name}.node`));
}

export class SimMac {
  constructor() {
    // Socket paths under the root must fit in a Unix socket address: keep the root short.
    this.root = mkdtempSync('/tmp/zs.');
    mkdirSync(path.join(this.root, 'sim'), { recursive: true });
    this.children = [];
    this.env = { ...process.env, ZOL_SIM_ROOT: this.root };
  }

  /** Makes this process itself live in the simulated Mac (for add-ons loaded here) until `close`. */
  enter() {
    this.previousRoot ??= { root: process.env.ZOL_SIM_ROOT };
    process.env.ZOL_SIM_ROOT = this.root;
    return this;
  }

  at(relative) {
    return path.join(this.root, relative);
  }

  writeFile(relative, data) {
    const p = this.at(relative);
    mkdirSync(path.dirname(p), { recursive: true });
    writeFileSync(p, data);
    return p;
  }

  setState(key, value) {
    const file = this.at('sim/state.json');
    const state = existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : {};
    state[key] = value;
    writeFileSync(file, JSON.stringify(state));
  }

  /** The records of sim/log.jsonl, optionally only those of one api. */
  log(api) {
    const file = this.at('sim/log.jsonl');
    if (!existsSync(file)) return [];
    const records = readFileSync(file, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
    return api === undefined ? records : records.filter((r) => r.api === api);
  }

  /** Runs `zolsim ARGS...` to its end and returns its standard output. */
  zolsim(...args) {
    return execFileSync(program('zolsim'), args, { env: this.env, encoding: 'utf8' });
  }

  /** Starts a long-running program (a service); it is killed by `close`. */
  spawn(file, args = [], options = {}) {
    const child = spawn(file, args, { env: this.env, stdio: ['ignore', 'pipe', 'pipe'], ...options });
    this.children.push(child);
    return child;
  }

  /** Waits until `predicate()` is true, polling every few milliseconds. */
  async until(predicate, { timeout = 5000, what = 'condition' } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      if (await predicate()) return;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 5));
    }
  }

  close() {
    for (const child of this.children) if (child.exitCode === null) child.kill('SIGKILL');
    rmSync(this.root, { recursive: true, force: true });
    if (this.previousRoot !== undefined) {
      if (this.previousRoot.root === undefined) delete process.env.ZOL_SIM_ROOT;
      else process.env.ZOL_SIM_ROOT = this.previousRoot.root;
      this.previousRoot = undefined;
    }
  }
}
