// voicerelay as the host uses it. Speech runs in a process of its own per case (speech_scenario.mjs),
// since the add-on writes "finish" to that process's standard output; the queries and the VoiceOver
// preferences run here, in a simulated Mac this process lives in, read back with `zolsim defaults`.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, readFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { SimMac, loadAddon } from '../../sim/js/simmac.mjs';
import { extensionPlace, groupContainer, installSpeechsink } from '../../sim/js/speechsink.mjs';

const voicerelay = loadAddon('voicerelay');
const here = path.dirname(fileURLToPath(import.meta.url));
const home = `Users/${os.userInfo().username}`;
const vsynthSocket = (mac) => path.join(groupContainer(mac, { make: false }), 'vsynth');
const virtualVoice = 'com.orvenworks.zol.Speechsink.Voice';

function withMac(body) {
  return async () => {
    const mac = new SimMac().enter();
    try {
      await body(mac);
    } finally {
      mac.close();
    }
  };
}

test('exports its ten functions in order', () => {
  assert.deepEqual(Object.keys(voicerelay), [
    'isScreenReaderRunning', 'speak', 'cancelSpeech', 'pauseSpeech', 'continueSpeech',
    'updateSpeechVoices', 'getVirtualSynthSocketPath', 'isVirtualSynthVoiceAvailable',
    'configureVoiceOverForRemoteAccessibility', 'resetVoiceOverSettings',
  ]);
});

// ---- speech ----

const finishEvent = 'event f [{"type":"finish"}] this=undefined';
const speechCases = [
  {
    name: 'an utterance spoken to its end calls back once with the finish event',
    scenario: 'speakOne', state: {},
    out: ['done', 'finish', finishEvent],
    log: [{ api: 'speech.start', text: 'hello there' }],
  },
  {
    name: 'a second speak discards the first utterance: only the second callback is called',
    scenario: 'replace', state: { speechDurationMs: 0 },
    out: ['done', 'finish', 'finish', 'event g [{"type":"finish"}] this=undefined'],
    log: [{ api: 'speech.start', text: 'a' }, { api: 'speech.stop' }, { api: 'speech.start', text: 'b' }],
  },
  {
    // The process ends although the utterance would last a minute: nothing holds its loop.
    name: 'cancelSpeech discards the utterance, calls nothing and lets the host end',
    scenario: 'cancel', state: { speechDurationMs: 60000 },
    out: ['done', 'finish'],
    log: [{ api: 'speech.start', text: 'a' }, { api: 'speech.stop' }],
  },
  {
    name: 'a paused utterance ends only after continueSpeech, calling back once',
    scenario: 'pauseContinue', state: { speechDurationMs: 0 },
    out: ['paused', 'done', 'finish', finishEvent],
    log: [{ api: 'speech.start', text: 'a' }, { api: 'speech.pause' }, { api: 'speech.continue' }],
  },
  {
    name: 'an utterance the synthesizer refuses stays pending until the next speak replaces it',
    scenario: 'startFails', state: { speechStartFails: true, speechDurationMs: 0 },
    out: ['refused', 'done', 'finish', 'event g [{"type":"finish"}] this=undefined'],
    log: [{ api: 'speech.start', text: 'a' }, { api: 'speech.stop' }, { api: 'speech.start', text: 'b' }],
  },
  {
    name: 'argument faults throw before anything happens; the pending utterance speaks on',
    scenario: 'badArguments', state: { speechDurationMs: 0 },
    out: [
      'threw TypeError: failed to downcast any to string',
      'threw TypeError: not enough arguments',
      'threw TypeError: not enough arguments',
      'done', 'finish', finishEvent,
    ],
    log: [{ api: 'speech.start', text: 'a' }],
  },
  {
    name: 'cancel, pause and continue before any speak do nothing audible',
    scenario: 'beforeAnySpeak', state: {},
    out: ['done'],
    log: [{ api: 'speech.stop' }, { api: 'speech.pause' }, { api: 'speech.continue' }],
  },
];

for (const c of speechCases) {
  test(`speech: ${c.name}`, () => {
    const mac = new SimMac();
    try {
      for (const [key, value] of Object.entries(c.state)) mac.setState(key, value);
      const run = spawnSync(process.execPath, [path.join(here, 'speech_scenario.mjs'), c.scenario], {
        env: mac.env, encoding: 'utf8', timeout: 60000,
      });
      assert.equal(run.status, 0, run.stderr);
      assert.deepEqual(run.stdout.split('\n').filter(Boolean), c.out);
      assert.deepEqual(mac.log().filter((r) => r.api.startsWith('speech.')), c.log);
    } finally {
      mac.close();
    }
  });
}

// ---- queries ----

test('isScreenReaderRunning answers VoiceOver\'s running state, read at each call', withMac((mac) => {
  assert.equal(voicerelay.isScreenReaderRunning(), false);
  for (const running of [true, false, true]) {
    mac.setState('voiceOverRunning', running);
    assert.equal(voicerelay.isScreenReaderRunning(), running);
  }
}));

test('getVirtualSynthSocketPath: undefined without the group container, its socket with it', withMac((mac) => {
  assert.equal(voicerelay.getVirtualSynthSocketPath(), undefined);
  groupContainer(mac);
  assert.equal(voicerelay.getVirtualSynthSocketPath(), vsynthSocket(mac));
}));

// A provider extension of this test's own speaking the host's fixed form (for a voice the built
// one never advertises), advertising a voice
// of the identifier `voice` while something listens on the virtual synthesizer socket. The
// system lists it under the extension's bundle identifier, a dot and that identifier.
function installFakeExtension(mac, voice) {
  const socket = vsynthSocket(mac);
  mac.writeFile(extensionPlace, `#!${process.execPath}
const net = require('node:net');
const lines = require('node:readline').createInterface({ input: process.stdin });
lines.on('line', (line) => {
  if (JSON.parse(line).op !== 'voices') return;
  const answer = (voices) => process.stdout.write(JSON.stringify({ voices }) + '\\n');
  const probe = net.connect(${JSON.stringify(socket)});
  probe.on('connect', () => { probe.destroy(); answer([{ name: 'Zol', identifier: ${JSON.stringify(voice)},
    primaryLanguages: ['en-US'], supportedLanguages: ['en-US'] }]); });
  probe.on('error', () => answer([]));
});
`);
  chmodSync(mac.at(extensionPlace), 0o755);
}

async function listen(mac) {
  const server = net.createServer((s) => s.on('error', () => {}));
  await new Promise((resolve) => server.listen(vsynthSocket(mac), resolve));
  return server;
}

test('the virtual voice is available only while a host listens', withMac(async (mac) => {
  groupContainer(mac);
  installSpeechsink(mac);
  assert.equal(voicerelay.isVirtualSynthVoiceAvailable(), false, 'before any refresh');
  voicerelay.updateSpeechVoices();
  assert.equal(voicerelay.isVirtualSynthVoiceAvailable(), false, 'nobody listens');
  const server = await listen(mac);
  try {
    voicerelay.updateSpeechVoices();
    assert.equal(voicerelay.isVirtualSynthVoiceAvailable(), true, 'the host listens');
  } finally {
    await new Promise((resolve) => server.close(resolve));
  }
  voicerelay.updateSpeechVoices();
  assert.equal(voicerelay.isVirtualSynthVoiceAvailable(), false, 'the host has gone');
}));

test('a voice whose identifier only begins with the virtual voice\'s is not it', withMac(async (mac) => {
  groupContainer(mac);
  installFakeExtension(mac, 'Voice2');
  const server = await listen(mac);
  try {
    voicerelay.updateSpeechVoices();
    assert.equal(voicerelay.isVirtualSynthVoiceAvailable(), false);
  } finally {
    await new Promise((resolve) => server.close(resolve));
  }
}));

test('an extension that answers and runs on is ended at the limit, its answer kept', withMac((mac) => {
  const pidFile = mac.at('sim/extension.pid');
  mac.writeFile(extensionPlace, `#!/bin/sh
echo $$ > '${pidFile}'
read request
echo '{"voices":[{"name":"Zol","identifier":"Voice","primaryLanguages":["en-US"],"supportedLanguages":["en-US"]}]}'
exec >&-
exec sleep 1000
`);
  chmodSync(mac.at(extensionPlace), 0o755);
  voicerelay.updateSpeechVoices();
  assert.equal(voicerelay.isVirtualSynthVoiceAvailable(), true);
  const pid = Number(readFileSync(pidFile, 'utf8'));
  assert.throws(() => process.kill(pid, 0), { code: 'ESRCH' }, 'the extension was collected');
}));

test('updateSpeechVoices without an installed extension advertises nothing', withMac(() => {
  voicerelay.updateSpeechVoices();
  assert.equal(voicerelay.isVirtualSynthVoiceAvailable(), false);
}));

// ---- VoiceOver preferences ----

const VO = 'com.apple.VoiceOver4/default';
const voiceSelection = (language) => ({
  array: [
    { string: language },
    {
      dict: {
        _type: { string: 'Speech.VoiceSelection' },
        _version: { integer: 0 },
        pitch: { real: 0.5 },
        rate: { real: 0.5 },
        voiceId: { string: virtualVoice },
        volume: { integer: 1 },
      },
    },
  ],
});
// The nine settings with the value each gets, and a value of another type for the user's own.
const settings = [
  ['com.apple.VoiceOverTraining', 'doNotShowSplashScreen', { bool: true }, { integer: 7 }],
  [VO, 'SCRVoiceOverCursorEnabled', { bool: false }, { bool: true }],
  [VO, 'SCRCategories_SCRCategorySystemWide_SCRSpeechComponentSettings_SCRDisableSpeech', { bool: false }, { string: 'yes' }],
  [VO, 'SCRCategories_SCRCategorySystemWide_SCRSoundComponentSettings_SCRDisableSound', { bool: true }, { real: -2.25 }],
  [VO, 'SCRDisplayTextEnabled', { bool: false }, { date: 123456789.5 }],
  [VO, 'loginGreeting', { string: '' }, { data: '00ff10' }],
  [VO, 'SCRCategories_SCRCategorySystemWide_SCRSpeechLanguages_default_SCRSpeechComponentSettings_SCRVoiceIdentifier',
    { string: virtualVoice }, { string: 'com.apple.voice.compact.en-US.Samantha' }],
  [VO, 'SCRCategories_SCRCategorySystemWide_SCRSpeechLanguages_default_SCRSpeechComponentSettings_SCRRateAsPercent',
    { integer: 50 }, { integer: -3 }],
  ['com.apple.SpeakSelection', 'VoiceOverDefaultVoiceSelections', voiceSelection('en'),
    { array: [{ string: 'fr' }, { dict: { voiceId: { string: 'x' }, volume: { real: 0.25 } } }] }],
];
const suites = [...new Set(settings.map(([suite]) => suite))];
// Keys of other owners in the same suites, which no write may touch.
const others = { otherFlag: { bool: true }, otherList: { array: [{ integer: 1 }, { string: 'two' }] } };

const readSuite = (mac, suite) => JSON.parse(mac.zolsim('defaults', 'read', suite));
const writeKey = (mac, suite, key, value) => mac.zolsim('defaults', 'write', suite, key, JSON.stringify(value));
const snapshot = (mac) => Object.fromEntries(suites.map((s) => [s, JSON.stringify(readSuite(mac, s))]));

function prepareUser(mac, { own }) {
  mac.setState('locale', 'en_US');
  for (const suite of suites)
    for (const [key, value] of Object.entries(others)) writeKey(mac, suite, key, value);
  if (own) for (const [suite, key, , mine] of settings) writeKey(mac, suite, key, mine);
}

test('configure writes each of the nine preferences with its exact type and value', withMac((mac) => {
  prepareUser(mac, { own: false });
  voicerelay.configureVoiceOverForRemoteAccessibility();
  try {
    for (const [suite, key, written] of settings) {
      const suiteNow = readSuite(mac, suite);
      assert.equal(JSON.stringify(suiteNow[key]), JSON.stringify(written), key);
      for (const [other, value] of Object.entries(others)) assert.deepEqual(suiteNow[other], value, other);
    }
  } finally {
    voicerelay.resetVoiceOverSettings();
  }
}));

const restoreCases = [
  { name: 'absent keys are removed again', own: false, configures: 1 },
  { name: 'the user\'s own values come back with their types', own: true, configures: 1 },
  { name: 'a second configure restores first, so the user\'s values come back', own: true, configures: 2 },
  { name: 'a second configure over absent keys removes them again', own: false, configures: 2 },
];
for (const c of restoreCases) {
  test(`reset restores every preference exactly: ${c.name}`, withMac((mac) => {
    prepareUser(mac, { own: c.own });
    const before = snapshot(mac);
    for (let i = 0; i < c.configures; i++) voicerelay.configureVoiceOverForRemoteAccessibility();
    assert.notDeepEqual(snapshot(mac), before);
    voicerelay.resetVoiceOverSettings();
    assert.deepEqual(snapshot(mac), before);
    // The record is gone: another reset changes nothing.
    writeKey(mac, VO, 'SCRDisplayTextEnabled', { bool: true });
    voicerelay.resetVoiceOverSettings();
    assert.deepEqual(readSuite(mac, VO).SCRDisplayTextEnabled, { bool: true });
  }));
}

test('a suite whose file holds a string that is no UTF-8 still reads, its bad bytes replaced', withMac((mac) => {
  mac.writeFile(`${home}/Library/Preferences/com.example.Bad.plist`, Buffer.concat([
    Buffer.from('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>k</key><string>a'),
    Buffer.from([0xff]),
    Buffer.from('b</string></dict></plist>\n'),
  ]));
  assert.deepEqual(readSuite(mac, 'com.example.Bad'), { k: { string: 'a\ufffdb' } });
  assert.deepEqual(JSON.parse(mac.zolsim('defaults', 'read', 'com.example.Bad', 'k')), { string: 'a\ufffdb' });
}));

test('reset before any configure writes nothing', withMac((mac) => {
  voicerelay.resetVoiceOverSettings();
  assert.equal(existsSync(mac.at(`${home}/Library/Preferences`)), false);
}));

const localeCases = [
  { locale: 'en_US', language: 'en' },
  { locale: 'zh-Hans_CN', language: 'zh-Hans' },
  { locale: 'de', language: 'de' },
  { locale: 'pt-BR', language: 'pt-BR' },
];
for (const c of localeCases) {
  test(`the voice selection's language of locale ${c.locale} is ${c.language} (cut at "_" only)`, withMac((mac) => {
    mac.setState('locale', c.locale);
    voicerelay.configureVoiceOverForRemoteAccessibility();
    try {
      const selections = readSuite(mac, 'com.apple.SpeakSelection').VoiceOverDefaultVoiceSelections;
      assert.equal(JSON.stringify(selections), JSON.stringify(voiceSelection(c.language)));
    } finally {
      voicerelay.resetVoiceOverSettings();
    }
  }));
}
