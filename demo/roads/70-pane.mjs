// The file browser window: the host fills two panes with rows, and a person at the window selects
// a row, presses a key, chooses from a context menu, renames an item and answers a question, each
// action coming back to the host as an event; then the window's picture is written.
import { execFile } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { SimMac, loadAddon, program } from '../../sim/js/simmac.mjs';

export const title = 'the file browser window: rows from the host, every action back as an event';

const execute = promisify(execFile);

export async function run() {
  const mac = new SimMac().enter();
  const pane = loadAddon('folderpane');
  // The window is served from this process's own event loop: act on it without blocking it.
  const ui = async (...args) => (await execute(program('zolsim'), ['ui', ...args], { env: mac.env })).stdout;
  const events = [];
  let seen = 0;
  const next = async (what) => {
    await mac.until(() => events.length > seen, { what });
    console.log(`  event ${JSON.stringify(events[seen++])}`);
  };
  try {
    pane.open({
      labels: ['This Mac', 'Remote Mac'],
      menu: [
        { id: 'open', label: 'Open', shortcut: 'Cmd+O' },
        null,
        { id: 'rename', label: 'Rename', shortcut: 'F2' },
        { id: 'copy', label: 'Copy to the other side', shortcut: 'Cmd+C' },
      ],
      title: 'Copy files',
      instructions: 'Choose files on either side, then copy them to the other side with Cmd+C.',
      close: 'Close',
      rename: 'Rename',
      cancel: 'Cancel',
      progress: 'Copy progress',
    }, (event) => events.push(event));
    pane.setRows(0, ['Documents', 'Pictures', 'notes.txt', 'report.pdf'], 0, [0], 1);
    pane.setRows(1, ['Desktop', 'budget.xlsx', 'photo.jpg'], -1, [], 1);
    pane.setStatus('4 items here, 3 on the other side');
    console.log('window open with two panes of rows');

    console.log('a click on "notes.txt", then Return:');
    await ui('click', '0', '2');
    await ui('key', 'Return');
    await next('the key event');

    console.log('Cmd+C in the list:');
    await ui('key', 'C', '--cmd');
    await next('the Cmd+C event');

    console.log('a right click on "report.pdf", then "Rename" from its menu:');
    await ui('click', '0', '3', '--right');
    await ui('menu', 'Rename');
    await next('the menu event');

    console.log('the host shows the rename row; the person types a new stem and presses Return:');
    pane.beginRename('New name for "report.pdf":', 'report.pdf', 6);
    await ui('type', 'summary');
    await ui('key', 'Return');
    await next('the rename event');
    pane.endRename();
    pane.setRows(0, ['Documents', 'Pictures', 'notes.txt', 'summary.pdf'], 3, [3], 2);
    pane.announce('Renamed to summary.pdf');

    console.log('the host asks a question; the person presses "Keep both":');
    pane.ask(1, {
      buttons: ['Replace', 'Keep both', 'Stop'], warning: true,
      message: 'An item named "photo.jpg" already exists.', detail: 'Replace it, or keep both?',
      defaultButton: 0, cancelButton: 2,
    });
    await ui('press', 'Keep both');
    await next('the answer');

    pane.setProgress(40);
    pane.setButton('cancelTransfer', 'Stop copying');
    const picture = path.join(os.tmpdir(), 'folderpane-demo.png');
    await ui('picture', picture);
    console.log(`the window's picture: ${picture}`);
    console.log(`announced: ${JSON.stringify(mac.log('announce').map((r) => r.text))}`);

    console.log('the Close button:');
    await ui('press', 'Close');
    await next('the close event');
  } finally {
    pane.close();
    mac.close();
  }
}
