// A VoiceOver utterance relayed while the peer controls this Mac: the system asks the installed
// speech provider extension for its voice and an audio unit, hands it one utterance, and renders
// silence until the host application, listening on the "vsynth" socket, has taken the line and
// answered with one byte.
import { SimMac } from '../../sim/js/simmac.mjs';
import { ExtensionHost, VsynthListener } from '../../sim/js/speechsink.mjs';

export const title = 'a screen reader utterance relayed from the speech extension to the host';

const renderRequest = (unit) => ({ op: 'render', unit, flags: 0, fill: 255, buffers: [2048] });

export async function run() {
  const mac = new SimMac();
  const listener = await VsynthListener.listen(mac);
  const system = new ExtensionHost(mac);
  try {
    console.log(`the host listens on ${listener.path}`);
    const { voices } = await system.request({ op: 'voices' });
    console.log(`the extension offers ${voices.map((v) => `"${v.name}" (${v.identifier}, ${v.primaryLanguages.join(', ')})`).join('; ')}`);
    const { unit } = await system.request({ op: 'create', errorPointer: true });
    const { busses } = await system.request({ op: 'busses', unit });
    console.log(`audio unit ${unit}: ${busses.map((b) => `${b.sampleRate} Hz, ${b.channels} channel, float ${b.float32}`).join('; ')}`);

    const ssml = '<speak>Mail, 3 new messages: "Lunch?"</speak>';
    await system.request({ op: 'synthesize', unit, ssml });
    const connection = await listener.utterance();
    process.stdout.write(`the host received: ${await connection.line()}`);
    const during = await system.request(renderRequest(unit));
    console.log(`render while the host holds it: flags ${during.flags}, ${during.zeroed[0]} bytes of silence`);

    connection.answer();
    let after;
    do after = await system.request(renderRequest(unit));
    while (after.flags !== 0x80);
    console.log(`the host answered one byte: render flags ${after.flags} (the utterance is complete)`);
    await system.request({ op: 'release', unit });
    const ended = await system.end();
    console.log(`the extension host ended with status ${ended.code}`);
  } finally {
    await listener.close();
    mac.close();
  }
}
