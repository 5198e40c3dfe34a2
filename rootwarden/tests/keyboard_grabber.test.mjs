// rootwarden's keyboard grabber, driven as its clients and the system see it: a client on the
// grabber socket, keyboards of the simulated registry, and the daemon's standard output.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { lstatSync, mkdirSync, readFileSync, readdirSync, readlinkSync, realpathSync, symlinkSync, writeFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { SimMac, program } from '../../sim/js/simmac.mjs';
import { copyProgram, signExecutable } from '../../sim/js/fakes.mjs';
import {
  addDevice, connectGrabber, deviceStates, grabberSocket, postValue, signNode, startGrabber, startHidd,
} from '../../sim/js/keyboard.mjs';

/** A simulated Mac with the registry, one keyboard, a signed client and rootwarden. */
async function setUp({ keyboards = 1, args = [] } = {}) {
  const mac = new SimMac();
  await startHidd(mac);
  const ids = [];
  for (let i = 0; i < keyboards; ++i) ids.push(addDevice(mac));
  signNode(mac);
  const daemon = await startGrabber(mac, args);
  return { mac, ids, daemon };
}

async function withSetUp(options, body) {
  const context = await setUp(options);
  try {
    await body(context);
  } finally {
    context.mac.close();
  }
}

const seizedBy = (daemon) => `seized ${daemon.pid}`;

async function untilSeized(mac, daemon, ids) {
  await mac.until(() => ids.every((id) => deviceStates(mac).get(id) === seizedBy(daemon)), { what: 'the keyboards to be seized' });
}

async function untilFree(mac, ids) {
  await mac.until(() => ids.every((id) => deviceStates(mac).get(id) === 'free'), { what: 'the keyboards to be released' });
}

/** The connections to the grabber socket that wait in its queue, not yet accepted: in the system's
 *  table of Unix sockets (proc(5)), the ones at its path in state 02, "connecting". */
function waitingConnections(mac) {
  return readFileSync('/proc/net/unix', 'utf8').split('\n').slice(1)
    .map((line) => line.trim().split(/\s+/))
    .filter((fields) => fields[7] === mac.at(grabberSocket) && fields[5] === '02').length;
}

/** Whether a thread of process `pid` waits in the kernel for room to send on a socket: its wait
 *  channel is the socket layer's wait for send buffer space. */
function waitsForRoomToSend(pid) {
  return readdirSync(`/proc/${pid}/task`).some((task) => {
    try {
      return /^sock_(alloc_send_pskb|wait_for_wmem)$/.test(readFileSync(`/proc/${pid}/task/${task}/wchan`, 'utf8'));
    } catch {
      return false; // the thread has ended
    }
  });
}

test('each value is written as one compact object, back to back, byte for byte', () =>
  withSetUp({}, async ({ mac, ids: [id], daemon }) => {
    const client = await connectGrabber(mac);
    await mac.until(() => daemon.lines.includes(`opened ${id}`), { what: 'opened' });
    const cases = [
      [[7, 4, 1], '{"usage_page":7,"usage":4,"int_value":1}'],
      [[7, 4, 0], '{"usage_page":7,"usage":4,"int_value":0}'],
      [[7, 0, -1], '{"usage_page":7,"usage":0,"int_value":-1}'],
      [[7, 1, 1], '{"usage_page":7,"usage":1,"int_value":1}'],
      [[7, 4294967295, 1], '{"usage_page":7,"usage":4294967295,"int_value":1}'],
      [[12, 233, 1], '{"usage_page":12,"usage":233,"int_value":1}'],
      [[65281, 3, 1], '{"usage_page":65281,"usage":3,"int_value":1}'],
      [[4294967295, 0, '-9223372036854775808'], '{"usage_page":4294967295,"usage":0,"int_value":-9223372036854775808}'],
      [[255, 5, '9223372036854775807'], '{"usage_page":255,"usage":5,"int_value":9223372036854775807}'],
    ];
    for (const [[page, usage, value]] of cases) assert.equal(postValue(mac, id, page, usage, value), seizedBy(daemon));
    // A burst in one request keeps its order: the usages count up.
    assert.equal(postValue(mac, id, 7, 4294967294, 0, '--sequence', '3'), seizedBy(daemon));
    cases.push([[], '{"usage_page":7,"usage":4294967294,"int_value":0}'], [[], '{"usage_page":7,"usage":4294967295,"int_value":0}'],
      [[], '{"usage_page":7,"usage":0,"int_value":0}']);
    const expected = cases.map(([, wire]) => wire).join('');
    await mac.until(() => client.data.length >= expected.length, { what: 'every value' });
    assert.equal(client.data.toString('utf8'), expected);
    assert.equal(Buffer.byteLength(cases[0][1]), 40);
    client.destroy();
  }));

test('no argument, or any first argument but "patchporter", is daemon mode', async () => {
  for (const args of [[], ['patchporterx'], ['--help', 'patchporter']]) {
    await withSetUp({ args }, async ({ mac, ids: [id], daemon }) => {
      const client = await connectGrabber(mac);
      await untilSeized(mac, daemon, [id]);
      client.destroy();
    });
  }
});

test('a session ends by a byte, by a close, or by a close right after connecting', () =>
  withSetUp({ keyboards: 2 }, async ({ mac, ids, daemon }) => {
    const endings = {
      byte: async (client) => {
        client.write('x');
        await mac.until(() => client.ended, { what: 'the daemon to close the connection' });
      },
      close: async (client) => client.end(),
    };
    for (const [how, end] of Object.entries(endings)) {
      const client = await connectGrabber(mac);
      await untilSeized(mac, daemon, ids);
      assert.equal(postValue(mac, ids[0], 7, 4, 1), seizedBy(daemon), how);
      await mac.until(() => client.data.length === 40, { what: 'the value' });
      await end(client);
      await untilFree(mac, ids);
      assert.equal(postValue(mac, ids[0], 7, 4, 0), 'system', how);
      client.destroy();
    }
    // Connect and close at once: the keyboards are still seized, then released.
    const opened = daemon.lines.filter((l) => l.startsWith('opened')).length;
    const quick = await connectGrabber(mac);
    quick.destroy();
    await mac.until(() => daemon.lines.filter((l) => l.startsWith('opened')).length === opened + 2, { what: 'opened lines' });
    await untilFree(mac, ids);
    // And the next client is served.
    const next = await connectGrabber(mac);
    await untilSeized(mac, daemon, ids);
    next.destroy();
    await untilFree(mac, ids);
    assert.deepEqual(daemon.lines.filter((l) => !l.startsWith('opened')), [], 'no "closed" line at the end of a session');
    for (const line of daemon.lines) assert.match(line, new RegExp(`^opened (${ids.join('|')})$`));
  }));

test('a second client waits, unaccepted, until the first has gone', () =>
  withSetUp({}, async ({ mac, ids: [id], daemon }) => {
    const first = await connectGrabber(mac);
    await untilSeized(mac, daemon, [id]);
    const second = await connectGrabber(mac);
    postValue(mac, id, 7, 4, 1);
    await mac.until(() => first.data.length === 40, { what: 'the first client to get the value' });
    // While the first session runs, the second connection lies in the socket's queue.
    assert.equal(waitingConnections(mac), 1);
    assert.equal(second.data.length, 0);
    assert.equal(daemon.lines.length, 1);
    first.destroy();
    await mac.until(() => daemon.lines.length === 2, { what: 'the second session' });
    assert.equal(waitingConnections(mac), 0);
    await untilSeized(mac, daemon, [id]);
    postValue(mac, id, 7, 5, 1);
    await mac.until(() => second.data.length === 40, { what: 'the second client to get a value' });
    assert.equal(second.data.toString(), '{"usage_page":7,"usage":5,"int_value":1}');
    second.destroy();
  }));

test('a keyboard unplugged during a session is closed, and seized again under its new ID', () =>
  withSetUp({ keyboards: 2 }, async ({ mac, ids: [a, b], daemon }) => {
    const client = await connectGrabber(mac);
    await untilSeized(mac, daemon, [a, b]);
    mac.zolsim('hid', 'remove', a);
    await mac.until(() => daemon.lines.includes(`closed ${a}`), { what: 'closed' });
    const again = addDevice(mac);
    assert.notEqual(again, a);
    await mac.until(() => daemon.lines.includes(`opened ${again}`), { what: 'opened again' });
    assert.equal(postValue(mac, again, 7, 6, 1), seizedBy(daemon));
    assert.equal(postValue(mac, b, 7, 7, 1), seizedBy(daemon));
    await mac.until(() => client.data.length === 80, { what: 'both values' });
    // A keyboard that was never seized still gives "closed" when it goes. Keyboards are matched in
    // the order they come: once the one plugged in after it is opened, the daemon has tried it.
    const refusing = addDevice(mac, '--no-seize');
    const after = addDevice(mac);
    await mac.until(() => daemon.lines.includes(`opened ${after}`), { what: 'opened of the keyboard after the unseized one' });
    mac.zolsim('hid', 'remove', refusing);
    await mac.until(() => daemon.lines.includes(`closed ${refusing}`), { what: 'closed of the unseized keyboard' });
    assert.ok(!daemon.lines.includes(`opened ${refusing}`));
    // Other HID devices are not keyboards and are never touched.
    const mouse = addDevice(mac, '--page', '1', '--usage', '2');
    mac.zolsim('hid', 'remove', mouse);
    client.destroy();
    await untilFree(mac, [again, b, after]);
    assert.deepEqual(daemon.lines,
      [`opened ${a}`, `opened ${b}`, `closed ${a}`, `opened ${again}`, `opened ${after}`, `closed ${refusing}`]);
    for (const id of [a, b, again, refusing, after]) assert.ok(BigInt(id) > 2n ** 32n);
  }));

test('a keyboard that refuses seizing gives no line and no values; the others are seized', () =>
  withSetUp({}, async ({ mac, ids: [good], daemon }) => {
    const refusing = addDevice(mac, '--no-seize');
    const closed = addDevice(mac, '--no-open');
    const client = await connectGrabber(mac);
    await untilSeized(mac, daemon, [good]);
    // The session tries the keyboards present when it starts before any plugged in later: once
    // this one is opened, both that refused have been tried.
    const later = addDevice(mac);
    await mac.until(() => daemon.lines.includes(`opened ${later}`), { what: 'the keyboard plugged in later' });
    assert.equal(postValue(mac, refusing, 7, 4, 1), 'system');
    assert.equal(postValue(mac, closed, 7, 4, 1), 'system');
    assert.equal(postValue(mac, good, 7, 9, 1), seizedBy(daemon));
    await mac.until(() => client.data.length === 40, { what: 'the value of the seized keyboard' });
    assert.equal(client.data.toString(), '{"usage_page":7,"usage":9,"int_value":1}');
    assert.deepEqual(daemon.lines, [`opened ${good}`, `opened ${later}`]);
    client.destroy();
  }));

test('a foreign peer is closed at once and the next connection is served', async () => {
  const mac = new SimMac();
  try {
    await startHidd(mac);
    const id = addDevice(mac);
    const daemon = await startGrabber(mac);
    const foreign = await connectGrabber(mac);
    await mac.until(() => foreign.ended, { what: 'the foreign peer to be closed' });
    assert.equal(foreign.data.length, 0);
    assert.equal(deviceStates(mac).get(id), 'free');
    // Listed under another team, it is still foreign.
    writeFileSync(mac.at('sim/codesign'), `exe OTHERTEAM9 ${process.execPath}\n`);
    const other = await connectGrabber(mac);
    await mac.until(() => other.ended, { what: 'the other team to be refused' });
    signNode(mac);
    const own = await connectGrabber(mac);
    await untilSeized(mac, daemon, [id]);
    own.destroy();
    await mac.until(() => daemon.lines.length === 1, { what: 'the opened line' });
    assert.deepEqual(daemon.lines, [`opened ${id}`]);
  } finally {
    mac.close();
  }
});

/** Starts `forked_reader` (file) on the grabber socket, then running `then`; `child.lines` collects
 *  its standard output and that of its forked reader. Resolves once `then` runs. */
async function startForkedReader(mac, file, then) {
  const child = mac.spawn(file, [mac.at(grabberSocket), ...then]);
  child.lines = [];
  createInterface({ input: child.stdout }).on('line', (l) => child.lines.push(l));
  const running = realpathSync(then[0] ?? file);
  const runs = () => {
    try {
      return readlinkSync(`/proc/${child.pid}/exe`) === running;
    } catch {
      return false; // between two programs
    }
  };
  await mac.until(() => child.lines.some((l) => l.startsWith('forked ')) && runs(), { what: 'the reader to be forked' });
  return child;
}

test('a connection is served only when every process that holds its other end is signed', async () => {
  const holdOn = [realpathSync(process.execPath), '-e', 'setInterval(() => {}, 60000)'];
  const cases = [
    { name: 'an unsigned program forks a reader, then runs a signed program', signed: false, then: holdOn, served: false },
    { name: 'a signed program forks a reader', signed: true, then: [], served: true },
    { name: 'a signed program forks a reader, then runs a signed program', signed: true, then: holdOn, served: true },
  ];
  for (const { name, signed, then, served } of cases) {
    await withSetUp({}, async ({ mac, ids: [id], daemon }) => {
      let file = program('forked_reader');
      if (signed) {
        file = copyProgram(mac, 'forked_reader', 'Applications/forked_reader');
        signExecutable(mac, file);
      }
      // It connects while another client's session runs: its connection waits, unaccepted, while
      // the connecting process forks the reader and runs the next program.
      const first = await connectGrabber(mac);
      await untilSeized(mac, daemon, [id]);
      const client = await startForkedReader(mac, file, then);
      const before = daemon.lines.length;
      first.destroy();
      await mac.until(() => client.lines.includes('child eof') || daemon.lines.length > before, { what: 'the daemon to reach the connection' });
      if (!served) {
        assert.deepEqual(daemon.lines.slice(before), [], name);
        assert.equal(deviceStates(mac).get(id), 'free', name);
        assert.equal(postValue(mac, id, 7, 4, 1), 'system', name);
        assert.deepEqual(client.lines.filter((l) => l.startsWith('child ')), ['child eof'], name);
        // The daemon goes on serving.
        const next = await connectGrabber(mac);
        await untilSeized(mac, daemon, [id]);
        next.destroy();
        return;
      }
      await untilSeized(mac, daemon, [id]);
      assert.equal(postValue(mac, id, 7, 4, 1), seizedBy(daemon), name);
      await mac.until(() => client.lines.includes('child read {"usage_page":7,"usage":4,"int_value":1}'), { what: `the reader to get the value (${name})` });
      client.kill('SIGKILL'); // its reader goes with it
      await untilFree(mac, [id]);
    });
  }
});

test('a client that stops reading does not keep the keyboards seized once it ends the session', () =>
  withSetUp({}, async ({ mac, ids: [id], daemon }) => {
    const client = await connectGrabber(mac);
    await untilSeized(mac, daemon, [id]);
    client.pause();
    // Far more than the socket buffers hold: the daemon's writes block.
    postValue(mac, id, 7, 4, 1, '--repeat', '200000');
    await mac.until(() => waitsForRoomToSend(daemon.pid), { what: 'the daemon\'s writes to block' });
    client.write('x');
    await untilFree(mac, [id]);
    client.destroy();
    // The daemon goes on serving.
    const next = await connectGrabber(mac);
    await untilSeized(mac, daemon, [id]);
    next.destroy();
  }));

test('a client that closes while values are being written does not end the daemon', () =>
  withSetUp({}, async ({ mac, ids: [id], daemon }) => {
    for (let round = 0; round < 3; ++round) {
      const client = await connectGrabber(mac);
      await untilSeized(mac, daemon, [id]);
      postValue(mac, id, 7, 4, 1, '--repeat', '20000');
      client.destroy();
      await untilFree(mac, [id]);
    }
    assert.equal(daemon.exitCode, null);
  }));

test('a stale object at the socket path is removed, also a dangling link', async () => {
  for (const stale of ['file', 'dangling link']) {
    const mac = new SimMac();
    try {
      mkdirSync(mac.at('private/var/run'), { recursive: true });
      if (stale === 'file') writeFileSync(mac.at(grabberSocket), 'left over');
      else symlinkSync(mac.at('nowhere'), mac.at(grabberSocket));
      assert.ok(lstatSync(mac.at(grabberSocket)));
      await startHidd(mac);
      const id = addDevice(mac);
      signNode(mac);
      const daemon = await startGrabber(mac);
      assert.ok(lstatSync(mac.at(grabberSocket)).isSocket(), stale);
      assert.throws(() => readlinkSync(mac.at(grabberSocket)));
      const client = await connectGrabber(mac);
      await untilSeized(mac, daemon, [id]);
      client.destroy();
    } finally {
      mac.close();
    }
  }
});

test('with no registry there are no keyboards, and sessions still come and go', async () => {
  const mac = new SimMac();
  try {
    signNode(mac);
    const daemon = await startGrabber(mac);
    const client = await connectGrabber(mac);
    client.write('x');
    await mac.until(() => client.ended, { what: 'the session to end' });
    assert.deepEqual(daemon.lines, []);
  } finally {
    mac.close();
  }
});

test('closed standard descriptors are reopened on /dev/null', async () => {
  const mac = new SimMac();
  try {
    await startHidd(mac);
    addDevice(mac);
    signNode(mac);
    mkdirSync(mac.at('private/var/run'), { recursive: true });
    const daemon = mac.spawn('/bin/sh', ['-c', `exec "$0" <&- >&- 2>&-`, program('rootwarden')], { stdio: 'ignore' });
    await mac.until(() => { try { return lstatSync(mac.at(grabberSocket)).isSocket(); } catch { return false; } }, { what: 'the socket' });
    for (const fd of [0, 1, 2]) assert.equal(readlinkSync(`/proc/${daemon.pid}/fd/${fd}`), '/dev/null');
    // Its "opened" lines go to /dev/null, and the grabber works.
    const client = await connectGrabber(mac);
    await mac.until(() => [...deviceStates(mac).values()][0] === `seized ${daemon.pid}`, { what: 'seized' });
    client.destroy();
  } finally {
    mac.close();
  }
});

test('every socket the daemon holds during a session is close-on-exec', () =>
  withSetUp({}, async ({ mac, ids: [id], daemon }) => {
    const client = await connectGrabber(mac);
    await untilSeized(mac, daemon, [id]);
    // Beyond the standard descriptors, which the daemon inherits (here sockets of the test).
    const sockets = readdirSync(`/proc/${daemon.pid}/fd`).filter((fd) => {
      if (Number(fd) <= 2) return false;
      try {
        return readlinkSync(`/proc/${daemon.pid}/fd/${fd}`).startsWith('socket:');
      } catch {
        return false;
      }
    });
    // The listener, the connection and its duplicate, the registry's connections, the services.
    assert.ok(sockets.length >= 5, `${sockets.length} sockets`);
    for (const fd of sockets) {
      const flags = /flags:\s+(\d+)/.exec(readFileSync(`/proc/${daemon.pid}/fdinfo/${fd}`, 'utf8'))[1];
      assert.ok((parseInt(flags, 8) & 0o2000000) !== 0, `descriptor ${fd} is not close-on-exec`);
    }
    client.destroy();
  }));

test('an object at the socket path that cannot be removed ends the daemon with a description', async () => {
  const mac = new SimMac();
  try {
    // A folder that holds something: no unlink removes it.
    mkdirSync(mac.at(`${grabberSocket}/inside`), { recursive: true });
    const daemon = mac.spawn(program('rootwarden'));
    let stderr = '';
    let closed = false;
    daemon.stderr.on('data', (d) => (stderr += d));
    daemon.on('close', () => (closed = true));
    await mac.until(() => closed, { what: 'the daemon to end' });
    assert.ok(daemon.exitCode !== 0, `${daemon.exitCode} ${daemon.signalCode}`);
    assert.match(stderr, /cannot remove .*app\.zolhub\.KeyboardGrabber\.sock/);
  } finally {
    mac.close();
  }
});
