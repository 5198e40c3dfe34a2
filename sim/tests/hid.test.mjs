import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import net from 'node:net';
import { SimMac, program } from '../js/simmac.mjs';
import { startHidd } from '../js/keyboard.mjs';

test('zolsim hid adds, lists, posts to and removes devices', async () => {
  const mac = new SimMac();
  try {
    await startHidd(mac);
    const keyboard = mac.zolsim('hid', 'add').trim();
    const consumer = mac.zolsim('hid', 'add', '--page', '12', '--usage', '1', '--no-seize').trim();
    assert.match(keyboard, /^\d+$/);
    assert.ok(BigInt(keyboard) > 2n ** 32n);
    assert.ok(BigInt(consumer) > BigInt(keyboard));
    assert.equal(mac.zolsim('hid', 'list'), `${keyboard} 1 6 free\n${consumer} 12 1 free\n`);
    assert.equal(mac.zolsim('hid', 'value', keyboard, '7', '4', '1'), 'system\n');
    assert.equal(mac.zolsim('hid', 'value', keyboard, '7', '4', '-9223372036854775808', '--repeat', '3'), 'system\n');
    const lines = execFileSync(program('zolsim'), ['hid', 'value', keyboard, '--stdin'],
      { env: mac.env, input: '7 4 1\n7 4 0\n', encoding: 'utf8' });
    assert.equal(lines, 'system\nsystem\n');
    mac.zolsim('hid', 'remove', keyboard);
    assert.equal(mac.zolsim('hid', 'list'), `${consumer} 12 1 free\n`);
  } finally {
    mac.close();
  }
});

test('zolsim hid refuses bad arguments, unknown devices and a missing registry', async () => {
  const mac = new SimMac();
  try {
    const run = (...args) => spawnSync(program('zolsim'), ['hid', ...args], { env: mac.env, encoding: 'utf8' });
    assert.equal(run('list').status, 1, 'no registry');
    assert.match(run('list').stderr, /no HID registry/);
    await startHidd(mac);
    const id = mac.zolsim('hid', 'add').trim();
    for (const args of [
      ['add', '--page', '-1'], ['add', '--usage', '4294967296'], ['add', '--bogus'],
      ['value', id, '7', '4'], ['value', id, '7', '4', '1.5'], ['value', id, '7', '4', '9223372036854775808'],
      ['value', id, '7', '4', '1', '--repeat', '0'], ['remove'], ['frob'],
    ]) assert.equal(run(...args).status, 2, args.join(' '));
    assert.equal(run('value', '12345', '7', '4', '1').status, 1);
    assert.equal(run('remove', '12345').status, 1);
    assert.match(mac.zolsim('help', 'hid'), /--repeat N/);
  } finally {
    mac.close();
  }
});

test('zolsim hidd answers requests whose members have the wrong type, and goes on serving', async () => {
  const mac = new SimMac();
  try {
    await startHidd(mac);
    const id = mac.zolsim('hid', 'add').trim();
    // Each exchange on a connection of its own; every request gets one reply line.
    const exchange = (lines) => new Promise((resolve, reject) => {
      const socket = net.createConnection(mac.at('sim/hid.sock'));
      let data = '';
      socket.on('data', (d) => {
        data += d;
        if (data.split('\n').length > lines.length) socket.end();
      });
      socket.on('close', () => resolve(data.split('\n').filter(Boolean).map((l) => JSON.parse(l))));
      socket.on('error', reject);
      socket.write(lines.map((l) => `${l}\n`).join(''));
    });
    for (const lines of [
      ['{"op":5}'], ['[]'], ['{"op":"watch","type":5}'], ['{"op":"add","page":1,"usage":6,"seize":"no"}'],
      ['{"op":"add","page":1,"usage":6,"open":1}'],
      [`{"op":"value","id":${id},"page":7,"usage":4,"value":1,"repeat":2,"sequence":"yes"}`],
      [`{"op":"device","id":${id}}`, '{"op":"open","seize":"yes"}'],
    ]) {
      const replies = await exchange(lines);
      assert.equal(replies.length, lines.length, lines.join(' '));
      assert.equal(replies.at(-1).ok, false, lines.join(' '));
    }
    assert.equal(mac.zolsim('hid', 'list'), `${id} 1 6 free\n`);
  } finally {
    mac.close();
  }
});
