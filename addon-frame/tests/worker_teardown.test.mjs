// Every add-on survives being loaded, used and torn down in a worker_threads Worker: a host whose
// only user of the add-on is a Worker runs one that starts and stops it and ends by itself, then
// one that is terminated in the middle of its work, and lives on. Nothing of the add-on may run
// for an environment that has gone: the threads it started for a Worker end with that Worker
// (the host waits until its thread count is back where it was), and the host exits cleanly.
//
// Each case runs in a host of its own, since a fault here ends the whole process. Every add-on
// that the build makes needs a case: a new add-on fails this test until it has one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, readdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { SimMac, buildDir } from '../../sim/js/simmac.mjs';
import { grabberSocket } from '../../sim/js/keyboard.mjs';
import { startDriver } from '../../sim/js/vhidd_reports.mjs';

const addonFile = (name) => path.join(buildDir, 'addons', `${name}.node`);

// One case per add-on. `use` runs in the Worker that starts, uses and stops the add-on and then
// ends by itself (`addon` is the loaded add-on, `done()` ends the Worker); `busy` runs in the
// Worker that is terminated once it has called `busy()`, with the add-on still at work. `host(mac)`
// gives code that runs in the host before both (it may set `globalThis.afterTerminate`, awaited
// after the termination); `prepare(mac)` sets up the simulated Mac from the test.
const cases = [
  {
    addon: 'filecourier',
    prepare: (mac) => mkdirSync(mac.at(`Users/${os.userInfo().username}/Documents`), { recursive: true }),
    use: `
      addon.start();
      addon.listDirectory(1, null, (id, items, last) => {
        if (!last) return;
        addon.stop();
        done();
      }, (id, kind, message) => { throw new Error(message); });`,
    busy: `
      addon.start();
      let id = 0;
      const again = () => addon.listDirectory(++id, null, (i, items, last) => {
        if (!last) return;
        if (id === 3) busy();
        again();
      }, () => {});
      again();`,
  },
  {
    addon: 'keycatch',
    prepare: (mac) => mkdirSync(mac.at('private/var/run'), { recursive: true }),
    // A stand-in grabber that writes key values for as long as a connection stays open, so that
    // values keep arriving while the Worker is terminated and after it.
    host: (mac) => `
      const net = require('node:net');
      let open = 0;
      const closed = [];
      const server = net.createServer((s) => {
        open++;
        const feed = setInterval(() => s.write('{"usage_page":7,"usage":4,"int_value":1}'), 1);
        s.on('error', () => {});
        s.on('close', () => { clearInterval(feed); open--; closed.forEach((f) => f()); });
      });
      await new Promise((r) => server.listen(${JSON.stringify(mac.at(grabberSocket))}, r));
      server.unref();
      // The interception of a Worker that has gone lets its connection go: the daemon would
      // release the keyboards.
      globalThis.afterTerminate = () => new Promise((r) => {
        const check = () => { if (open === 0) r(); };
        closed.push(check);
        check();
      });`,
    use: `
      let events = 0;
      addon.start(() => { if (++events === 5) { addon.stop(); done(); } });`,
    busy: `
      let events = 0;
      addon.start(() => { if (++events === 5) busy(); });`,
  },
  {
    addon: 'inputcaster',
    prepare: (mac) => startDriver(mac, 'v8'),
    use: `
      addon.start();
      addon.injectHidKeyboardInput(4, false);
      addon.injectHidKeyboardInput(4, true);
      addon.stop();
      done();`,
    busy: `
      addon.start();
      let n = 0;
      setInterval(() => {
        addon.injectHidKeyboardInput(4, n % 2 === 1);
        if (++n === 10) busy();
      }, 1);`,
  },
  {
    // A Worker never holds the window: open refuses it, and every other call finds none.
    addon: 'folderpane',
    use: `
      const options = { labels: ['a', 'b'], menu: [], title: 't', instructions: 'i', close: 'c',
        rename: 'r', cancel: 'x', progress: 'p' };
      try { addon.open(options, () => {}); throw new Error('opened in a Worker'); }
      catch (e) { if (!/main thread/.test(e.message)) throw e; }
      addon.close();
      done();`,
    busy: `
      setInterval(() => { try { addon.focusedPane(); } catch {} }, 1);
      busy();`,
  },
  {
    // Process lists on the worker pool and permission answers from system queues still under way
    // when the Worker is terminated.
    addon: 'hostkit',
    // The host's worker pool, which the process lists run on, starts its threads at its first use
    // and keeps them: they are the host's, so they start before the count is taken.
    host: () => `await require('node:fs/promises').stat('/');`,
    use: `
      addon.isLocked();
      addon.showSimpleNotification('from a Worker');
      addon.fetchRunningProcesses().then(() =>
        addon.checkPersistentScreenCapturePermission(() =>
          addon.requestNotificationPermission(() => done())));`,
    busy: `
      let n = 0;
      const again = () => {
        addon.fetchRunningProcesses();
        addon.requestNotificationPermission(() => {});
        addon.checkPersistentScreenCapturePermission(() => { if (++n === 5) busy(); again(); });
      };
      again();`,
  },
  {
    // The speech state belongs to the Worker that made it; an utterance a minute long is still
    // pending when the Worker is terminated. (An utterance's end would write "finish" here.)
    addon: 'voicerelay',
    prepare: (mac) => mac.setState('speechDurationMs', 60000),
    use: `
      addon.isScreenReaderRunning();
      addon.cancelSpeech();
      addon.pauseSpeech();
      addon.continueSpeech();
      addon.updateSpeechVoices();
      addon.isVirtualSynthVoiceAvailable();
      addon.configureVoiceOverForRemoteAccessibility();
      addon.resetVoiceOverSettings();
      done();`,
    busy: `
      addon.speak('a minute long', () => {});
      addon.pauseSpeech();
      addon.continueSpeech();
      busy();`,
  },
  {
    // The pasteboard timer of the Worker's main run loop, a copy seen by it, and a peer group
    // write left waiting for its chunk when the Worker is terminated.
    addon: 'pastebridge',
    use: `
      addon.start((e) => { if (e.type === 'text') { addon.stop(); done(); } });
      require('node:child_process').execFileSync(${JSON.stringify(path.join(buildDir, 'bin', 'zolsim'))},
        ['pb', 'copy', '--text', 'from a worker']);`,
    busy: `
      addon.start(() => {});
      const descriptor = Buffer.alloc(596);
      descriptor[0] = 1;
      descriptor.write('f', 4 + 72, 'utf16le');
      addon.setFileGroup(descriptor, () => busy());
      addon.writeFileGroup(() => {});`,
  },
  {
    addon: 'portico',
    use: `if (Object.keys(addon).length !== 0) throw new Error('portico exports functions'); done();`,
    busy: `busy(); setInterval(() => {}, 1000);`,
  },
  {
    // The frame's own test add-on: a native thread queues closures until the environment refuses.
    addon: 'test_frame',
    use: `
      let calls = 0;
      addon.queueFromThreads(4, 100, () => { if (++calls === 400) done(); });`,
    busy: `
      addon.flood();
      setTimeout(busy, 20);`,
  },
  {
    // The main run loop's own test add-on: torn down with a timer, a source and queued blocks.
    addon: 'test_main_loop',
    use: `addon.timerTicks(1, 3, () => done());`,
    busy: `addon.busy(); busy();`,
  },
];

// The host: a warm-up Worker first (what any Worker leaves behind is not the add-on's), then the
// two Workers of the case, then the wait until the thread count is back to where it was.
function hostScript(c, mac) {
  const worker = (body) => `
    const { parentPort } = require('node:worker_threads');
    const addon = require(${JSON.stringify(addonFile(c.addon))});
    const done = () => { parentPort.postMessage('done'); process.exit(0); };
    const busy = () => parentPort.postMessage('busy');
    ${body}`;
  return `
    const { Worker } = require('node:worker_threads');
    const { readdirSync } = require('node:fs');
    const threads = () => readdirSync('/proc/self/task').length;
    const run = (code, until) => new Promise((resolve, reject) => {
      const w = new Worker(code, { eval: true });
      w.on('error', reject);
      w.on('message', (m) => { if (m === until) resolve(w); });
      w.on('exit', () => resolve(w));
    });
    const ended = (w) => new Promise((r) => (w.threadId === -1 ? r() : w.once('exit', r)));
    (async () => {
      ${c.host?.(mac) ?? ''}
      await ended(await run('', 'never'));
      const baseline = threads();
      await ended(await run(${JSON.stringify(worker(c.use))}, 'done'));
      console.log('used and stopped');
      const busy = await run(${JSON.stringify(worker(c.busy))}, 'busy');
      await busy.terminate();
      console.log('terminated mid-use');
      if (globalThis.afterTerminate) await globalThis.afterTerminate();
      while (threads() > baseline) await new Promise((r) => setTimeout(r, 5));
      console.log('no thread left');
      await new Promise((r) => setTimeout(r, 50));
      globalThis.gc?.();
      console.log('host lives on');
    })().catch((e) => { console.error(e); process.exit(3); });`;
}

function runHost(script, env) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['--expose-gc', '-e', script], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    const timer = setTimeout(() => child.kill('SIGKILL'), 30000);
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      resolve({ status, signal, stdout, stderr });
    });
  });
}

test('every add-on the build makes has a Worker teardown case', () => {
  const built = readdirSync(path.join(buildDir, 'addons'))
    .filter((f) => f.endsWith('.node'))
    .map((f) => f.slice(0, -'.node'.length));
  const covered = new Set(cases.map((c) => c.addon));
  assert.deepEqual(built.filter((a) => !covered.has(a)), []);
});

for (const c of cases) {
  test(`${c.addon}: used and stopped in a Worker, then terminated mid-use in another; the host lives on`, async () => {
    const mac = new SimMac();
    try {
      await c.prepare?.(mac);
      const run = await runHost(hostScript(c, mac), mac.env);
      assert.deepEqual(
        { status: run.status, signal: run.signal, stdout: run.stdout },
        { status: 0, signal: null, stdout: 'used and stopped\nterminated mid-use\nno thread left\nhost lives on\n' },
        run.stderr,
      );
    } finally {
      mac.close();
    }
  });
}
