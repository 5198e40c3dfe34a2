import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SimMac } from '../js/simmac.mjs';

test('state reads back what was set, and a missing file means the defaults', () => {
  const mac = new SimMac();
  try {
    assert.equal(mac.zolsim('state', 'get').trim(), '{}');
    mac.zolsim('state', 'set', 'inputMonitoring', 'false');
    assert.equal(mac.zolsim('state', 'get', 'inputMonitoring').trim(), 'false');
    mac.zolsim('state', 'unset', 'inputMonitoring');
    assert.equal(mac.zolsim('state', 'get').trim(), '{}');
  } finally {
    mac.close();
  }
});

test('help lists every command', () => {
  const mac = new SimMac();
  try {
    const text = mac.zolsim('help');
    for (const name of ['state', 'log', 'dgram', 'help']) assert.match(text, new RegExp(`\\b${name}\\b`));
  } finally {
    mac.close();
  }
});
