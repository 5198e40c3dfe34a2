// The binding of Node-API at the first registration, against stand-in hosts that lack a version
// or a function: the add-on must end the process at once with the exact message.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { buildDir, program } from '../../sim/js/simmac.mjs';

const portico = path.join(buildDir, 'addons', 'portico.node');

// [host variant, host version, expected message]
const fatalCases = [
  ['none', 9, 'Failed to find N-API version'],
  ['full', 1, 'Minimum required N-API version 4, found 1.'],
  ['full', 3, 'Minimum required N-API version 4, found 3.'],
  ['full', 4, 'Minimum required N-API version 5, found 4.'],
  ['full', 5, 'Minimum required N-API version 6, found 5.'],
  ['partial', 4, 'Minimum required N-API version 5, found 4.'],
  ['partial', 9, 'Failed to load N-API symbols'],
];

for (const [variant, version, message] of fatalCases) {
  test(`host "${variant}" at version ${version} ends the process: ${message}`, () => {
    const run = spawnSync(program(`fake_host_${variant}`), [String(version), portico], { encoding: 'utf8' });
    assert.equal(run.stderr, `${message}\n`);
    assert.equal(run.stdout, '', 'registration must not return');
    assert.equal(run.status, null);
    assert.equal(run.signal, 'SIGABRT');
  });
}

test('a host with every function of version 6 or later registers portico', () => {
  for (const version of [6, 9]) {
    const run = spawnSync(program('fake_host_full'), [String(version), portico], { encoding: 'utf8' });
    assert.equal(run.stderr, '');
    assert.equal(run.stdout, 'registration returned\n');
    assert.equal(run.status, 0);
  }
});
