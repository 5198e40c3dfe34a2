// The keyboard road: rootwarden seizes the keyboard for keycatch, each key typed reaches
// JavaScript as an event object, and stop gives the keyboard back to the system.
import { SimMac, loadAddon } from '../../sim/js/simmac.mjs';
import { addDevice, deviceStates, postValue, signNode, startGrabber, startHidd } from '../../sim/js/keyboard.mjs';

export const title = 'keyboard interception: rootwarden seizes, keycatch hands each key to JavaScript';

// Keyboard-page usages of the letters typed.
const usages = { z: 0x1d, o: 0x12, l: 0x0f };

export async function run() {
  const mac = new SimMac().enter();
  const keycatch = loadAddon('keycatch');
  try {
    await startHidd(mac);
    signNode(mac); // this host is one of the application's own processes
    const daemon = await startGrabber(mac);
    const id = addDevice(mac);
    console.log(`keyboard plugged in: registry entry ${id}`);

    const events = [];
    keycatch.start((event) => {
      events.push(event);
      console.log('event', JSON.stringify(event));
    });
    await mac.until(() => daemon.lines.includes(`opened ${id}`), { what: 'the seize' });
    console.log(`rootwarden: ${daemon.lines.at(-1)}`);

    const word = 'zol';
    for (const letter of word) {
      const press = postValue(mac, id, 7, usages[letter], 1);
      postValue(mac, id, 7, usages[letter], 0);
      console.log(`typed "${letter}": received by ${press === `seized ${daemon.pid}` ? 'rootwarden' : press}`);
      await mac.until(() => events.length === 2 * (word.indexOf(letter) + 1), { what: 'the events' });
    }

    keycatch.stop();
    await mac.until(() => deviceStates(mac).get(id) === 'free', { what: 'the release' });
    console.log(`after stop: the keyboard is ${deviceStates(mac).get(id)}, a key now goes to the ${postValue(mac, id, 7, 4, 1)}`);
  } finally {
    keycatch.stop();
    mac.close();
  }
}
