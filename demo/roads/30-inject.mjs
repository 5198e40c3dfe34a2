// The peer types and moves the mouse: its Windows events reach the fake driver service as keyboard
// reports and the simulated window server as a posted mouse event.
import { SimMac, loadAddon } from '../../sim/js/simmac.mjs';
import { startDriver, waitReports } from '../../sim/js/vhidd_reports.mjs';

export const title = 'inputcaster: the peer types "Hi" and moves the mouse';

const hex = (bytes) => Buffer.from(bytes).toString('hex').replace(/(00)+$/, '');

export async function run() {
  const mac = new SimMac().enter();
  const inputcaster = loadAddon('inputcaster');
  try {
    await startDriver(mac, 'v8');
    inputcaster.start();
    console.log('started against the driver service of protocol v8');
    const key = (vkCode, released = false) => ({ type: 'keyboard', vkCode, released });
    inputcaster.injectWindowsInputs([
      key(0xa0), key(0x48), key(0x48, true), key(0xa0, true), // Shift+H
      key(0x49), key(0x49, true), // i
      { type: 'mouse', x: 32767, y: 16383, left: true },
      { type: 'mouse', left: false },
    ]);
    const reports = await waitReports(mac, 'v8', 6);
    for (const report of reports) console.log(`driver got report ${hex(report)} (then zeros)`);
    for (const event of mac.log('CGPostMouseEvent')) {
      console.log(`Quartz posted mouse at (${event.x}, ${event.y}), move ${event.updatePosition}, buttons ${event.buttons}`);
    }
    inputcaster.stop();
  } finally {
    inputcaster.stop();
    mac.close();
  }
}
