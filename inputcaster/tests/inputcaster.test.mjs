// inputcaster from JavaScript: the HID inject functions against the fake driver service of every
// protocol, the peer's Windows events with the simulated Quartz log, and the stopped add-on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { SimMac, loadAddon } from '../../sim/js/simmac.mjs';
import {
  PROTOCOLS, startDriver, reports, waitReports, keyboardReport, keySlotReport,
} from '../../sim/js/vhidd_reports.mjs';

const addon = loadAddon('inputcaster');

async function withDriver(protocol, body, ...options) {
  const mac = new SimMac().enter();
  try {
    const driver = await startDriver(mac, protocol, ...options);
    addon.start();
    await body(mac, driver);
  } finally {
    addon.stop();
    mac.close();
  }
}

const notRunning = { name: 'Error', message: 'not running' };
const tooMany = { name: 'Error', message: 'too many keys' };

test('exports its functions in registration order', () => {
  assert.deepEqual(Object.keys(addon), [
    'start', 'injectWindowsInputs', 'injectHidKeyboardInput', 'injectHidConsumerInput',
    'injectAppleVendorKeyboardInput', 'injectAppleVendorTopCaseInput', 'stop',
    'checkPostEventPermission',
  ]);
});

test('stopped: codes outside their sets are ignored before the instance is looked for', () => {
  const mac = new SimMac().enter();
  try {
    assert.equal(addon.stop(), undefined);
    assert.equal(addon.stop(), undefined);
    // The second argument is not read for a code outside the set.
    for (const [fn, code] of [
      ['injectHidKeyboardInput', 0xa5], ['injectHidKeyboardInput', 0xe8],
      ['injectHidKeyboardInput', 2 ** 32 + 4], // clamps to 0xFFFFFFFF: low byte 0xFF
      ['injectHidConsumerInput', 0x02], ['injectHidConsumerInput', 0x239],
      ['injectAppleVendorKeyboardInput', 0x05], ['injectAppleVendorTopCaseInput', 0x0a],
      ['injectAppleVendorTopCaseInput', 0x10002],
    ]) {
      assert.equal(addon[fn](code), undefined, `${fn}(${code})`);
    }
    for (const [fn, code] of [
      ['injectHidKeyboardInput', 0x04], ['injectHidKeyboardInput', NaN],
      ['injectHidKeyboardInput', -3], ['injectHidKeyboardInput', 0x1e0],
      ['injectHidConsumerInput', 0xe9], ['injectAppleVendorKeyboardInput', 1],
      ['injectAppleVendorTopCaseInput', 3],
    ]) {
      assert.throws(() => addon[fn](code, false), notRunning, `${fn}(${code})`);
    }
    assert.throws(() => addon.injectHidKeyboardInput(), {
      name: 'TypeError', message: 'not enough arguments',
    });
    assert.throws(() => addon.injectHidKeyboardInput(0x04), {
      name: 'TypeError', message: 'not enough arguments',
    });
    assert.throws(() => addon.injectHidKeyboardInput('4', false), {
      name: 'TypeError', message: 'failed to downcast any to number',
    });
    assert.throws(() => addon.injectHidConsumerInput(0xe9, 1), {
      name: 'TypeError', message: 'failed to downcast any to boolean',
    });
    assert.throws(() => addon.injectWindowsInputs([]), notRunning);
    // A malformed array throws its own error also when stopped.
    assert.throws(() => addon.injectWindowsInputs([{ type: 'pen' }]), {
      name: 'Error', message: 'unsupported input type',
    });
    assert.equal(mac.log('CGPostMouseEvent').length, 0);
  } finally {
    mac.close();
  }
});

test('start fails without the driver and stays stopped', () => {
  const mac = new SimMac().enter();
  try {
    assert.throws(() => addon.start(), Error); // no manager application
    mac.zolsim('vhidd', 'manager', '5.0.0');
    assert.throws(() => addon.start(), Error); // no service folder
    mkdirSync(mac.at('Library/Application Support/org.pqrs/tmp/rootonly/vhidd_server'), {
      recursive: true,
    });
    mac.writeFile('Library/Application Support/org.pqrs/tmp/rootonly/vhidd_server/notes.txt', '');
    assert.throws(() => addon.start(), { name: 'Error', message: 'not found' });
    assert.throws(() => addon.injectHidKeyboardInput(0x04, false), notRunning);
  } finally {
    mac.close();
  }
});

for (const protocol of Object.keys(PROTOCOLS)) {
  test(`${protocol}: held keys and modifiers reach the driver as reports`, async () => {
    await withDriver(protocol, async (mac) => {
      assert.throws(() => addon.start(), { name: 'Error', message: 'already running' });
      addon.injectHidKeyboardInput(0xe1, false); // left shift
      addon.injectHidKeyboardInput(0x04, false);
      addon.injectHidKeyboardInput(0xe7, false); // right command
      addon.injectHidKeyboardInput(0x04, true);
      addon.injectHidKeyboardInput(0xe1, true);
      addon.injectHidKeyboardInput(0xe7, true);
      addon.injectHidConsumerInput(0xe9, false);
      addon.injectAppleVendorTopCaseInput(3, false);
      addon.injectAppleVendorKeyboardInput(1, false);
      addon.injectHidConsumerInput(0x1cb, false);
      addon.injectHidConsumerInput(0xe9, true);
      const got = await waitReports(mac, protocol, 11);
      assert.deepEqual(got, [
        keyboardReport(0x02), keyboardReport(0x02, [0x04]), keyboardReport(0x82, [0x04]),
        keyboardReport(0x82), keyboardReport(0x80), keyboardReport(0x00),
        keySlotReport(2, [0xe9]), keySlotReport(3, [3]), keySlotReport(4, [1]),
        keySlotReport(2, [0xe9, 0x1cb]), keySlotReport(2, [0x1cb]),
      ]);
    });
  });

  test(`${protocol}: a 33rd held key is too many and sends nothing`, async () => {
    await withDriver(protocol, async (mac) => {
      const keys = Array.from({ length: 32 }, (_, i) => 0x04 + i);
      for (const usage of keys) addon.injectHidKeyboardInput(usage, false);
      assert.throws(() => addon.injectHidKeyboardInput(0x30, false), tooMany);
      addon.injectHidKeyboardInput(0x04, true);
      const consumer = Array.from({ length: 33 }, (_, i) => 0x184 + i);
      for (const usage of consumer.slice(0, 32)) addon.injectHidConsumerInput(usage, false);
      assert.throws(() => addon.injectHidConsumerInput(consumer[32], false), tooMany);
      addon.injectHidConsumerInput(consumer[0], true);
      const got = await waitReports(mac, protocol, 32 + 1 + 32 + 1);
      assert.equal(got.length, 66);
      assert.deepEqual(got[31], keyboardReport(0, keys));
      assert.deepEqual(got[32], keyboardReport(0, [...keys.slice(1), 0x30]));
      assert.deepEqual(got[64], keySlotReport(2, consumer.slice(0, 32)));
      assert.deepEqual(got[65], keySlotReport(2, consumer.slice(1)));
    });
  });
}

test('codes are clamped, then cut to the page: NaN and negatives are usage 0', async () => {
  await withDriver('v5', async (mac) => {
    addon.injectHidKeyboardInput(NaN, false); // usage 0: held, in no slot
    addon.injectHidKeyboardInput(0x104, false); // low byte 0x04
    addon.injectHidKeyboardInput(5.9, false);
    addon.injectHidKeyboardInput(-7, true); // usage 0 released
    assert.equal(addon.injectHidKeyboardInput(2 ** 40, false), undefined); // 0xFF: ignored
    addon.injectHidConsumerInput(0x300e9, false); // low 16 bits 0xE9
    addon.injectAppleVendorTopCaseInput(Infinity, false); // 0xFFFF: ignored
    addon.injectAppleVendorTopCaseInput(0x10004 + 0.5, false);
    const got = await waitReports(mac, 'v5', 6);
    assert.deepEqual(got, [
      keyboardReport(0), keyboardReport(0, [0x04]), keyboardReport(0, [0x04, 0x05]),
      keyboardReport(0, [0x04, 0x05]), keySlotReport(2, [0xe9]), keySlotReport(3, [4]),
    ]);
  });
});

test('d, f, Escape and Backspace are kept from this Mac under Option and Shift', async () => {
  await withDriver('v8', async (mac) => {
    addon.injectHidKeyboardInput(0x07, false); // d held before the modifiers
    addon.injectHidKeyboardInput(0xe2, false);
    addon.injectHidKeyboardInput(0xe1, false);
    addon.injectHidKeyboardInput(0x09, false); // f: dropped
    addon.injectHidKeyboardInput(0x09, true); // dropped
    addon.injectHidKeyboardInput(0x07, true); // the held d is released all the same
    addon.injectHidKeyboardInput(0x07, false); // dropped
    addon.injectHidKeyboardInput(0xe0, false); // with control the filter is off
    addon.injectHidKeyboardInput(0x29, false);
    const got = await waitReports(mac, 'v8', 6);
    assert.deepEqual(got, [
      keyboardReport(0, [0x07]), keyboardReport(0x04, [0x07]), keyboardReport(0x06, [0x07]),
      keyboardReport(0x06), keyboardReport(0x07), keyboardReport(0x07, [0x29]),
    ]);
  });
});

test('Windows virtual-key codes go through the keyboard step; scan codes alone do nothing', async () => {
  await withDriver('v3_1', async (mac) => {
    addon.injectWindowsInputs([
      { type: 'keyboard', vkCode: 0x41 },
      { type: 'keyboard', vkCode: 0xa2, scanCode: 29, extended: true },
      { type: 'keyboard', vkCode: 0x90 }, // no usage
      { type: 'keyboard', vkCode: 0x5d },
      { type: 'keyboard', scanCode: 30 },
      { type: 'keyboard', vkCode: 0x10041 + 0.5 }, // clamped to 0xFFFF: no usage
      { type: 'keyboard', vkCode: 0x41, released: true },
      { type: 'keyboard', vkCode: 0xa2, released: true },
      { type: 'keyboard', vkCode: 0xa4 }, // left Alt
      { type: 'keyboard', vkCode: 0xa0 }, // left Shift
      { type: 'keyboard', vkCode: 0x44 }, // D: neither pressed ...
      { type: 'keyboard', vkCode: 0x44, released: true }, // ... nor released
      { type: 'keyboard', vkCode: 0xde },
    ]);
    const got = await waitReports(mac, 'v3_1', 7);
    assert.deepEqual(got, [
      keyboardReport(0, [0x04]), keyboardReport(0x01, [0x04]), keyboardReport(0x01),
      keyboardReport(0), keyboardReport(0x04), keyboardReport(0x06),
      keyboardReport(0x06, [0x34]),
    ]);
    assert.equal(mac.log('CGPostMouseEvent').length, 0);
  });
});

test('mouse positions scale across the main display, buttons keep their state', async () => {
  await withDriver('v2_4', async (mac) => {
    addon.injectWindowsInputs([
      { type: 'mouse', x: 32767.5, y: 0 },
      { type: 'mouse', left: true },
      { type: 'mouse', x: 10, y: 10 },
      { type: 'mouse', x: 100, right: true, wheel: -120 }, // no y: no position
      { type: 'mouse', x: NaN, y: 65535, left: false },
    ]);
    // The display stored at start is read again at each event.
    mac.setState('displays', [{ id: 1, x: -1920, y: 0.5, width: 1920, height: 1200 }]);
    addon.injectWindowsInputs([{ type: 'mouse', x: 65535, y: 1 }]);
    const events = mac.log('CGPostMouseEvent').map(({ x, y, updatePosition, buttons }) =>
      ({ x, y, updatePosition, buttons }));
    assert.deepEqual(events, [
      { x: (32767 / 65535) * 1440, y: 0, updatePosition: true, buttons: [false, false] },
      { x: 0, y: 0, updatePosition: false, buttons: [true, false] },
      { x: (10 / 65535) * 1440, y: (10 / 65535) * 900, updatePosition: true, buttons: [true, false] },
      { x: 0, y: 0, updatePosition: false, buttons: [true, true] },
      { x: 0, y: 900, updatePosition: true, buttons: [false, true] },
      { x: 0, y: (1 / 65535) * 1200 + 0.5, updatePosition: true, buttons: [false, true] },
    ]);
    assert.equal(reports(mac, 'v2_4').length, 0);
  });
});

test('a malformed element rejects the whole array before anything is injected', async () => {
  await withDriver('v7', async (mac) => {
    const key = { type: 'keyboard', vkCode: 0x41 };
    const move = { type: 'mouse', x: 1, y: 1 };
    const cases = [
      [[key, { type: 'scroll' }], { name: 'Error', message: 'unsupported input type' }],
      [[key, { type: 'Mouse' }], { name: 'Error', message: 'unsupported input type' }],
      [[move, { type: 'mouse', x: 70000, y: 0 }], { name: 'Error', message: 'coordinates out of bounds' }],
      [[move, { type: 'mouse', x: -1, y: 5 }], { name: 'Error', message: 'coordinates out of bounds' }],
      [[move, { type: 'mouse', x: 5, y: 65535.5 }], { name: 'Error', message: 'coordinates out of bounds' }],
      [[key, { type: 'mouse', x: '1', y: 2 }], { name: 'TypeError', message: 'failed to downcast any to number' }],
      [[key, { type: 'mouse', left: 1 }], { name: 'TypeError', message: 'failed to downcast any to boolean' }],
      [[key, { type: 'mouse', wheel: 'up' }], { name: 'TypeError', message: 'failed to downcast any to number' }],
      [[key, { type: 'keyboard' }], { name: 'TypeError', message: 'failed to downcast any to number' }],
      [[key, { type: 'keyboard', vkCode: null }], { name: 'TypeError', message: 'failed to downcast any to number' }],
      [[key, { type: 'keyboard', vkCode: 1, scanCode: null }], { name: 'TypeError', message: 'failed to downcast any to number' }],
      [[key, { type: 'keyboard', vkCode: 1, released: 'yes' }], { name: 'TypeError', message: 'failed to downcast any to boolean' }],
      [[key, 5], { name: 'TypeError', message: 'failed to downcast any to object' }],
      [[key, null], { name: 'TypeError', message: 'failed to downcast any to object' }],
      [[key, { kind: 'keyboard' }], { name: 'TypeError', message: 'failed to downcast any to string' }],
      [[key, { type: 'keyboard', get vkCode() { throw new RangeError('getter'); } }], { name: 'RangeError', message: 'getter' }],
      // Both codes are read before either is checked.
      [[key, { type: 'keyboard', vkCode: 'a', get scanCode() { throw new RangeError('scan'); } }], { name: 'RangeError', message: 'scan' }],
      [[key, { type: 'keyboard', vkCode: 1, extended: 0 }], { name: 'TypeError', message: 'failed to downcast any to boolean' }],
    ];
    cases.forEach(([inputs, error], i) => {
      assert.throws(() => addon.injectWindowsInputs(inputs), error, `case ${i}`);
    });
    // A sparse array's length says nothing of what it holds: its first hole is the fault.
    const sparse = [key];
    sparse.length = 2 ** 32 - 1;
    assert.throws(() => addon.injectWindowsInputs(sparse), {
      name: 'TypeError', message: 'failed to downcast any to object',
    });
    assert.throws(() => addon.injectWindowsInputs({ length: 1, 0: key }), {
      name: 'TypeError', message: 'failed to downcast any to Array',
    });
    assert.throws(() => addon.injectWindowsInputs(), {
      name: 'TypeError', message: 'not enough arguments',
    });
    assert.equal(addon.injectWindowsInputs([]), undefined);
    // Nothing of the rejected arrays was injected: the next report is the first.
    addon.injectHidKeyboardInput(0x05, false);
    assert.deepEqual(await waitReports(mac, 'v7', 1), [keyboardReport(0, [0x05])]);
    assert.equal(mac.log('CGPostMouseEvent').length, 0);
  });
});

test('a post that fails throws, keeps the change and stops the array there', async () => {
  await withDriver('v3', async (mac, driver) => {
    addon.injectHidKeyboardInput(0x04, false);
    await waitReports(mac, 'v3', 1);
    driver.kill('SIGKILL');
    await new Promise((resolve) => driver.once('exit', resolve));
    assert.throws(() => addon.injectHidKeyboardInput(0x05, false), Error);
    assert.throws(() => addon.injectWindowsInputs([
      { type: 'mouse', x: 0, y: 0 },
      { type: 'keyboard', vkCode: 0x41 },
      { type: 'mouse', x: 65535, y: 65535 },
    ]), Error);
    assert.equal(mac.log('CGPostMouseEvent').length, 1);
    addon.stop();
    // A fresh start after stop makes a new connection with nothing held.
    await startDriver(mac, 'v3');
    addon.start();
    addon.injectHidKeyboardInput(0x06, false);
    assert.deepEqual((await waitReports(mac, 'v3', 2)).at(-1), keyboardReport(0, [0x06]));
  });
});

test('checkPostEventPermission answers the trust and asks only when told to', () => {
  const mac = new SimMac().enter();
  try {
    assert.equal(addon.checkPostEventPermission(false), true);
    assert.equal(addon.checkPostEventPermission(true), true);
    mac.setState('accessibilityTrusted', false);
    assert.equal(addon.checkPostEventPermission(false), false);
    assert.equal(mac.log('AXIsProcessTrustedWithOptions').length, 0);
    assert.equal(addon.checkPostEventPermission(true), false);
    assert.deepEqual(mac.log('AXIsProcessTrustedWithOptions'), [
      { api: 'AXIsProcessTrustedWithOptions', prompt: true },
    ]);
    assert.throws(() => addon.checkPostEventPermission(), {
      name: 'TypeError', message: 'not enough arguments',
    });
    assert.throws(() => addon.checkPostEventPermission(0), {
      name: 'TypeError', message: 'failed to downcast any to boolean',
    });
  } finally {
    mac.close();
  }
});
