// The driver permission repair: the driver's folder, its service socket, its client folder and the
// first server socket are opened to every user; nothing planted in the folder is ever changed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, linkSync, lstatSync, mkdirSync, opendirSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import net from 'node:net';
import path from 'node:path';
import { SimMac } from '../../sim/js/simmac.mjs';
import { startRootwarden } from '../../sim/js/fakes.mjs';

const driver = 'Library/Application Support/org.pqrs/tmp/rootonly';
const mode = (p) => statSync(p).mode & 0o777;

// A layout of the driver's folder: `build` makes it (with `mac`, a socket maker, a folder maker)
// and returns the paths that must end up 0777 and those whose mode must stay as it was.
const layouts = [
  {
    name: 'the real entries, and only the first server socket name in listing order',
    build: async ({ at, socket, folder }) => {
      folder(driver, 0o700);
      const service = await socket(`${driver}/karabiner_virtual_hid_device_service.sock`);
      const client = folder(`${driver}/vhidd_client`, 0o700);
      const server = folder(`${driver}/vhidd_server`, 0o750);
      writeFileSync(at(`${driver}/vhidd_server/notes`), 'x');
      chmodSync(at(`${driver}/vhidd_server/notes`), 0o600);
      const sockets = [];
      for (const name of ['.sock', 'b.sock', 'sock']) sockets.push(await socket(`${driver}/vhidd_server/${name}`));
      const listed = [];
      const dir = opendirSync(server);
      for (let e = dir.readSync(); e !== null; e = dir.readSync()) listed.push(e.name);
      dir.closeSync();
      const first = listed.find((n) => n.length >= 5 && n.endsWith('.sock'));
      const firstSocket = path.join(server, first);
      return {
        opened: [at(driver), service, client, firstSocket],
        kept: [server, at(`${driver}/vhidd_server/notes`), ...sockets.filter((s) => s !== firstSocket)],
      };
    },
  },
  {
    name: 'links planted in place of the service socket, the client folder and the server socket',
    build: async ({ at, socket, folder }) => {
      folder(driver, 0o700);
      folder('outside', 0o700);
      const file = at('outside/secret');
      writeFileSync(file, 'x');
      chmodSync(file, 0o600);
      const dir = folder('outside/dir', 0o700);
      const outsideSocket = await socket('outside/a.sock');
      symlinkSync(file, at(`${driver}/karabiner_virtual_hid_device_service.sock`));
      symlinkSync(dir, at(`${driver}/vhidd_client`));
      folder(`${driver}/vhidd_server`, 0o700);
      symlinkSync(outsideSocket, at(`${driver}/vhidd_server/a.sock`));
      return { opened: [at(driver)], kept: [file, dir, outsideSocket] };
    },
  },
  {
    name: 'a second name of an outside socket, a link for the server folder, a file for the driver folder\'s parts',
    build: async ({ at, socket, folder }) => {
      folder(driver, 0o700);
      folder('outside', 0o700);
      const outsideSocket = await socket('outside/s.sock');
      linkSync(outsideSocket, at(`${driver}/karabiner_virtual_hid_device_service.sock`));
      const client = folder(`${driver}/vhidd_client`, 0o700);
      const serverDir = folder('outside/server', 0o700);
      const served = await socket('outside/server/x.sock');
      symlinkSync(serverDir, at(`${driver}/vhidd_server`));
      return { opened: [at(driver), client], kept: [outsideSocket, serverDir, served] };
    },
  },
  {
    name: 'a server socket named just ".sock", listed in any order beside one named "sock"',
    build: async ({ at, socket, folder }) => {
      folder(driver, 0o700);
      folder(`${driver}/vhidd_server`, 0o700);
      const bare = await socket(`${driver}/vhidd_server/sock`);
      const dotted = await socket(`${driver}/vhidd_server/.sock`);
      return { opened: [at(driver), dotted], kept: [bare] };
    },
  },
  {
    name: 'a file where the server folder should be',
    build: async ({ at, socket, folder }) => {
      folder(driver, 0o700);
      const service = await socket(`${driver}/karabiner_virtual_hid_device_service.sock`);
      const client = folder(`${driver}/vhidd_client`, 0o700);
      writeFileSync(at(`${driver}/vhidd_server`), 'x');
      chmodSync(at(`${driver}/vhidd_server`), 0o600);
      return { opened: [at(driver), service, client], kept: [at(`${driver}/vhidd_server`)] };
    },
  },
];

for (const layout of layouts) {
  test(`permission repair: ${layout.name}`, async () => {
    const mac = new SimMac();
    const servers = [];
    try {
      const at = (relative) => mac.at(relative);
      const folder = (relative, m) => {
        mkdirSync(at(relative), { recursive: true });
        chmodSync(at(relative), m);
        return at(relative);
      };
      const socket = async (relative) => {
        const server = net.createServer();
        servers.push(server);
        await new Promise((resolve, reject) => server.once('error', reject).listen(at(relative), resolve));
        chmodSync(at(relative), 0o600);
        return at(relative);
      };
      const { opened, kept } = await layout.build({ at, socket, folder });
      const before = new Map(kept.map((p) => [p, mode(p)]));
      const links = new Map();
      for (const p of opened.concat(kept)) links.set(p, lstatSync(p).isSymbolicLink());

      await startRootwarden(mac);
      await mac.until(() => opened.every((p) => mode(p) === 0o777), { timeout: 1000, what: 'the real entries to get mode 0777' });
      // A pass that starts after the folder is reset has gone over every entry once it sets the
      // folder again; two such passes have each seen the planted entries in full.
      for (let pass = 0; pass < 2; ++pass) {
        chmodSync(at(driver), 0o700);
        await mac.until(() => mode(at(driver)) === 0o777, { timeout: 2000, what: 'another repair pass' });
      }
      for (const [p, m] of before) assert.equal(mode(p), m, `${p} keeps its mode`);
      for (const [p, isLink] of links) assert.equal(lstatSync(p).isSymbolicLink(), isLink, `${p} is still what it was`);
    } finally {
      for (const s of servers) s.close();
      mac.close();
    }
  });
}

test('permission repair: no driver installed leaves the daemon quietly running', async () => {
  const mac = new SimMac();
  try {
    const daemon = await startRootwarden(mac);
    let output = '';
    daemon.stdout.on('data', (d) => (output += d));
    daemon.stderr.on('data', (d) => (output += d));
    // Nothing to observe but the absence of effects: once the driver appears, the next pass finds it.
    mkdirSync(mac.at(driver), { recursive: true });
    chmodSync(mac.at(driver), 0o700);
    await mac.until(() => mode(mac.at(driver)) === 0o777, { timeout: 2000, what: 'the driver folder to be repaired' });
    assert.equal(daemon.exitCode, null);
    assert.equal(output, '');
  } finally {
    mac.close();
  }
});

test('permission repair: a driver folder whose own mode cannot be changed still has its entries repaired', async (t) => {
  const mac = new SimMac();
  const servers = [];
  const folderPath = mac.at(driver);
  let immutable = false;
  try {
    const listen = async (p) => {
      const server = net.createServer();
      servers.push(server);
      await new Promise((resolve, reject) => server.once('error', reject).listen(p, resolve));
      chmodSync(p, 0o600);
      return p;
    };
    mkdirSync(`${folderPath}/vhidd_client`, { recursive: true });
    mkdirSync(`${folderPath}/vhidd_server`);
    for (const p of [folderPath, `${folderPath}/vhidd_client`, `${folderPath}/vhidd_server`]) chmodSync(p, 0o700);
    const opened = [
      await listen(`${folderPath}/karabiner_virtual_hid_device_service.sock`),
      `${folderPath}/vhidd_client`,
      await listen(`${folderPath}/vhidd_server/x.sock`),
    ];
    // An immutable folder refuses a change of its own mode even to root, not one of its entries'.
    try {
      execFileSync('chattr', ['+i', folderPath], { stdio: 'ignore' });
      immutable = true;
    } catch {
      t.skip('chattr +i is not available here');
      return;
    }
    await startRootwarden(mac);
    await mac.until(() => opened.every((p) => mode(p) === 0o777), { timeout: 2000, what: 'the entries to get mode 0777' });
    assert.equal(mode(folderPath), 0o700);
  } finally {
    if (immutable) execFileSync('chattr', ['-i', folderPath]);
    for (const s of servers) s.close();
    mac.close();
  }
});
