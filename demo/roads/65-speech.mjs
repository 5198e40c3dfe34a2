// The local speech road: the host speaks a line on this Mac through voicerelay; the synthesizer
// takes as long as the line's audio lasts, then "finish" is written and the callback gets the
// finish event.
import { SimMac, loadAddon } from '../../sim/js/simmac.mjs';

export const title = 'local speech: voicerelay speaks a line and reports its end';

export async function run() {
  const mac = new SimMac().enter();
  const voicerelay = loadAddon('voicerelay');
  try {
    const line = 'Your screen is now shared with the support agent.';
    const started = Date.now();
    const event = await new Promise((resolve) => voicerelay.speak(line, resolve));
    console.log(`spoke "${line}" in ${Date.now() - started} ms; the callback got ${JSON.stringify(event)}`);
    console.log(`the system was asked: ${mac.log().filter((r) => r.api.startsWith('speech.')).map((r) => JSON.stringify(r)).join(' ')}`);
  } finally {
    mac.close();
  }
}
