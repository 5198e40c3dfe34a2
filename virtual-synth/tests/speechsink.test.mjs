// speechsink as the system runs it: the installed extension under the extension host, with and
// without the host application listening on the "vsynth" socket.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import path from 'node:path';
import { SimMac } from '../../sim/js/simmac.mjs';
import { ExtensionHost, VsynthListener, groupContainer } from '../../sim/js/speechsink.mjs';

const complete = 0x80;
const voice = {
  name: 'Zolmara Virtual Speech Synthesizer',
  identifier: 'Voice',
  primaryLanguages: ['en-US'],
  supportedLanguages: ['en-US'],
};
const mixedRender = { op: 'render', flags: 5, fill: 255, buffers: [0, 3, 4, 10, 4096, null] };

async function withHost(body, { listen = true, container = true } = {}) {
  const mac = new SimMac();
  if (container) groupContainer(mac);
  const listener = listen ? await VsynthListener.listen(mac) : null;
  const host = new ExtensionHost(mac);
  try {
    await body({ mac, host, listener });
    assert.deepEqual(await host.end(), { code: 0, signal: null }, 'end of input ends the host');
    assert.equal(host.stderr, '');
  } finally {
    await listener?.close();
    mac.close();
  }
}

/** Renders until the flags say the utterance is complete. */
async function renderUntilComplete(host, unit) {
  for (;;) {
    const answer = await host.request({ ...mixedRender, unit });
    if (answer.flags === complete) return answer;
    assert.equal(answer.flags, 5);
  }
}

for (const { name, container } of [
  { name: 'without a group container', container: false },
  { name: 'with nobody listening', container: true },
]) {
  test(`${name}: no voice, and no unit but the error`, () => withHost(async ({ host }) => {
    assert.deepEqual(await host.request({ op: 'voices' }), { voices: [] });
    assert.deepEqual(await host.request({ op: 'create', errorPointer: true }),
      { unit: null, error: { domain: 'com.orvenworks.zol.Speechsink', code: 1 } });
    assert.deepEqual(await host.request({ op: 'create', errorPointer: false }), { unit: null, error: null });
    assert.deepEqual(await host.request({ op: 'create' }), { unit: null, error: null });
  }, { listen: false, container }));
}

test('while the host listens: the voice, a unit and its one bus', () => withHost(async ({ host, listener }) => {
  assert.deepEqual(await host.request({ op: 'voices' }), { voices: [voice] });
  assert.deepEqual(await host.request({ op: 'create', errorPointer: true }), { unit: 1 });
  assert.deepEqual(await host.request({ op: 'busses', unit: 1 }), {
    busses: [{ sampleRate: 48000, channels: 1, layoutTag: 6553601, float32: true, interleaved: false }],
  });
  assert.ok(listener.probes >= 2, 'the voices query and the creation probed the host');
  await listener.close();
  assert.deepEqual(await host.request({ op: 'voices' }), { voices: [] }, 'the voice goes with the listener');
}));

test('an utterance: its line reaches the host, silence renders until the host answers', () => withHost(async ({ host, listener }) => {
  const { unit } = await host.request({ op: 'create' });
  const ssml = '<speak>say "hi"\\\t\n\u0001 café\u0000 too</speak>';
  assert.deepEqual(await host.request({ op: 'synthesize', unit, ssml }), { ok: true });
  const connection = await listener.utterance();
  assert.equal(await connection.line(),
    '{"ssml":"<speak>say \\"hi\\"\\\\\\t\\n\\u0001 café\\u0000 too</speak>"}\n');
  assert.deepEqual(await host.request({ ...mixedRender, unit }), { status: 0, flags: 5, zeroed: [0, 0, 4, 8, 4096, 0] });
  assert.deepEqual(await host.request({ op: 'render', unit, flags: null, fill: 1, buffers: [10, null] }),
    { status: 0, flags: null, zeroed: [8, 0] });
  connection.answer();
  assert.deepEqual(await renderUntilComplete(host, unit), { status: 0, flags: complete, zeroed: [0, 0, 4, 8, 4096, 0] });
  assert.deepEqual(await host.request({ op: 'release', unit }), { ok: true });
  assert.deepEqual(await host.request({ op: 'busses', unit }), { refused: 'no unit 1' });
}));

test('cancel: the host reads end of stream and the utterance is complete', () => withHost(async ({ host, listener }) => {
  const { unit } = await host.request({ op: 'create' });
  await host.request({ op: 'synthesize', unit, ssml: '<speak>long</speak>' });
  const connection = await listener.utterance();
  assert.equal(await connection.line(), '{"ssml":"<speak>long</speak>"}\n');
  assert.deepEqual(await host.request({ op: 'cancel', unit }), { ok: true });
  await connection.ended;
  assert.equal((await host.request({ ...mixedRender, unit })).flags, complete);
  connection.close();
}));

test('each request runs on a thread of its own: a cancel reaches a synthesize still sending', async () => {
  // A host that reads the first bytes of the line and then nothing more, so that a long line
  // fills the socket and the synthesize call blocks; only a cancel running beside it can end
  // that call.
  const mac = new SimMac();
  const sockets = [];
  let sending;
  const started = new Promise((resolve) => { sending = resolve; });
  const server = net.createServer({ pauseOnConnect: true }, (socket) => {
    socket.on('error', () => {});
    sockets.push(socket);
    socket.once('data', () => { socket.pause(); sending(); });
    socket.resume();
  });
  await new Promise((resolve) => server.listen(path.join(groupContainer(mac), 'vsynth'), resolve));
  const host = new ExtensionHost(mac);
  try {
    const { unit } = await host.request({ op: 'create' });
    const synthesized = host.request({ op: 'synthesize', unit, ssml: 'x'.repeat(8 << 20) });
    await started;
    assert.deepEqual(await host.request({ op: 'cancel', unit }), { ok: true });
    assert.deepEqual(await synthesized, { ok: true });
    assert.equal((await host.request({ ...mixedRender, unit })).flags, complete);
    assert.deepEqual(await host.end(), { code: 0, signal: null });
  } finally {
    for (const s of sockets) s.destroy();
    await new Promise((resolve) => server.close(resolve));
    mac.close();
  }
});

test('answers leave in request order', () => withHost(async ({ host }) => {
  const { unit } = await host.request({ op: 'create' });
  const requests = [];
  for (let i = 1; i <= 40; i++) {
    requests.push(i % 2 ? host.request({ op: 'render', unit, flags: i, fill: 1, buffers: [i * 4] })
      : host.request({ op: 'busses', unit }));
  }
  const answers = await Promise.all(requests);
  answers.forEach((answer, k) => {
    const i = k + 1;
    if (i % 2) assert.deepEqual(answer, { status: 0, flags: i, zeroed: [i * 4] });
    else assert.equal(answer.busses.length, 1);
  });
}));

test('requests it cannot carry out are refused, and the host goes on', () => withHost(async ({ host }) => {
  const { unit } = await host.request({ op: 'create' });
  for (const [request, refused] of [
    ['not json', 'a request is one JSON object on one line'],
    ['[1,2]', 'a request is one JSON object on one line'],
    [{ op: 'sing' }, 'unknown op "sing"'],
    [{ op: 7 }, 'the request needs "op" as a string'],
    [{ op: 'busses', unit: 9 }, 'no unit 9'],
    [{ op: 'busses' }, 'the request needs "unit"'],
    [{ op: 'release', unit: 9 }, 'no unit 9 to release'],
    [{ op: 'synthesize', unit }, 'synthesize needs "ssml" as a string (and "voice", if given, as one)'],
    [{ op: 'render', unit, flags: -1, fill: 0, buffers: [] }, 'render needs "flags" (0 to 4294967295, or null) and "fill" (0 to 255)'],
    [{ op: 'render', unit, flags: 0, fill: 0, buffers: [2 ** 21] }, 'a render buffer\'s byte size is null or 0 to 1048576'],
    [{ op: 'render', unit, flags: 0, fill: 0, buffers: new Array(65).fill(4) }, 'render needs "buffers": at most 64 byte sizes or nulls'],
  ]) {
    assert.deepEqual(await host.request(request), { refused }, JSON.stringify(request));
  }
  assert.deepEqual(await host.request({ op: 'busses', unit }), {
    busses: [{ sampleRate: 48000, channels: 1, layoutTag: 6553601, float32: true, interleaved: false }],
  });
}, { listen: true }));
