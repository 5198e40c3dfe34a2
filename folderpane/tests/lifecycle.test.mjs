// The window keeps its host alive from open to close and no longer: a host exits by itself once
// it has closed the window, and one that ends with the window open ends cleanly, its window gone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { SimMac, buildDir } from '../../sim/js/simmac.mjs';
import { options } from './helpers.mjs';

function runHost(mac, body) {
  const script = `
    const pane = require(${JSON.stringify(path.join(buildDir, 'addons', 'folderpane.node'))});
    pane.open(${JSON.stringify(options())}, (e) => console.log(JSON.stringify(e)));
    pane.setRows(0, ['a', 'b'], 0, [0], 1);
    console.log('open');
    ${body}`;
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['-e', script], { env: mac.env, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    const timer = setTimeout(() => child.kill('SIGKILL'), 20000);
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      resolve({ status, signal, stdout, stderr, pid: child.pid });
    });
  });
}

const hosts = [
  {
    name: 'closes the window and exits by itself',
    body: `setTimeout(() => { pane.close(); console.log('closed'); }, 20);`,
    status: 0,
    stdout: 'open\nclosed\n',
  },
  {
    name: 'exits with the window open',
    body: `setTimeout(() => process.exit(3), 20);`,
    status: 3,
    stdout: 'open\n',
  },
  {
    name: 'ends by an uncaught exception with the window open',
    body: `setTimeout(() => { throw new Error('boom'); }, 20);`,
    status: 1,
    exception: true,
    stdout: 'open\n',
  },
];

for (const h of hosts) {
  test(`a host that ${h.name}`, async () => {
    const mac = new SimMac();
    try {
      const run = await runHost(mac, h.body);
      // Nothing on standard error but the exception's report, and no fault after it.
      if (h.exception) assert.match(run.stderr, /Error: boom\n[\s\S]*\nNode\.js v[\d.]+\n$/);
      else assert.equal(run.stderr, '');
      assert.deepEqual({ status: run.status, signal: run.signal, stdout: run.stdout },
        { status: h.status, signal: null, stdout: h.stdout }, run.stderr);
      assert.equal(existsSync(mac.at(`sim/ui/${run.pid}.sock`)), false, 'the window\'s socket is gone');
    } finally {
      mac.close();
    }
  });
}
