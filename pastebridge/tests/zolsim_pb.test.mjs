// `zolsim pb` in its fixed forms, as tests outside this project use it: copy as another
// application does, show as one line of JSON, clear.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { SimMac, program } from '../../sim/js/simmac.mjs';

test('copy clears once and adds one item per option, in order', () => {
  const mac = new SimMac();
  try {
    assert.equal(mac.zolsim('pb', 'show'), '{"changeCount":0,"items":[]}\n');
    mkdirSync(mac.at('a folder'));
    mac.zolsim('pb', 'copy', '--text', 'one "quoted" ✓', '--file', mac.at('a folder'), '--file', mac.at('100%#.txt'), '--text', 'two');
    assert.equal(
      mac.zolsim('pb', 'show'),
      JSON.stringify({
        changeCount: 1,
        items: [
          { 'public.utf8-plain-text': 'one "quoted" ✓' },
          { 'public.file-url': `file://${mac.root}/a%20folder/` },
          { 'public.file-url': `file://${mac.root}/100%25%23.txt` },
          { 'public.utf8-plain-text': 'two' },
        ],
      }) + '\n',
    );
    mac.zolsim('pb', 'copy');
    assert.deepEqual(JSON.parse(mac.zolsim('pb', 'show')), { changeCount: 2, items: [] });
    mac.zolsim('pb', 'copy', '--text', 'x');
    mac.zolsim('pb', 'clear');
    assert.deepEqual(JSON.parse(mac.zolsim('pb', 'show')), { changeCount: 4, items: [] });
  } finally {
    mac.close();
  }
});

test('a relative --file is made absolute from the current directory', () => {
  const mac = new SimMac();
  try {
    mkdirSync(mac.at('here'));
    execFileSync(program('zolsim'), ['pb', 'copy', '--file', 'rel.txt'], { env: mac.env, cwd: mac.at('here') });
    assert.deepEqual(JSON.parse(mac.zolsim('pb', 'show')).items, [{ 'public.file-url': `file://${mac.root}/here/rel.txt` }]);
  } finally {
    mac.close();
  }
});

test('without a simulated Mac every form is refused', () => {
  const env = { ...process.env };
  delete env.ZOL_SIM_ROOT;
  for (const args of [['copy', '--text', 'x'], ['show'], ['clear']]) {
    assert.throws(() => execFileSync(program('zolsim'), ['pb', ...args], { env, stdio: 'pipe' }), (e) => e.status === 1 && e.stderr.toString() === 'zolsim pb: ZOL_SIM_ROOT is not set\n', args.join(' '));
  }
});

test('bad arguments change nothing and show the usage; help pb documents the forms', () => {
  const mac = new SimMac();
  try {
    for (const args of [['copy', '--text'], ['copy', '--image', 'x'], ['show', 'extra'], ['paste']]) {
      assert.throws(() => execFileSync(program('zolsim'), ['pb', ...args], { env: mac.env, stdio: 'pipe' }), (e) => e.status === 2 && /usage: zolsim pb copy/.test(e.stderr), args.join(' '));
    }
    assert.deepEqual(JSON.parse(mac.zolsim('pb', 'show')), { changeCount: 0, items: [] });
    const help = mac.zolsim('help', 'pb');
    for (const form of ['zolsim pb copy [--text S] [--file PATH]...', 'zolsim pb show', 'zolsim pb clear']) assert.ok(help.includes(form), form);
  } finally {
    mac.close();
  }
});
