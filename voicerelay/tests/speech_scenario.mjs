// One speech scenario of voicerelay in a process of its own, whose standard output is the test's
// to read: the add-on writes "finish" there at each end it hears of, and this script writes its
// own lines there too, unbuffered and in the same order ("event f {...}", "threw ...", "done").
// The simulated Mac comes from the parent's ZOL_SIM_ROOT.
import { writeFileSync, writeSync } from 'node:fs';
import path from 'node:path';
import { loadAddon } from '../../sim/js/simmac.mjs';

const voicerelay = loadAddon('voicerelay');
const say = (line) => writeSync(1, `${line}\n`);
const callback = (name) =>
  function (...args) {
    say(`event ${name} ${JSON.stringify(args)} this=${this === undefined ? 'undefined' : typeof this}`);
  };
// A few turns of the event loop, in which an end that is due now would be reported.
const turns = () => new Promise((resolve) => setTimeout(resolve, 20));
const thrown = (body) => {
  try {
    body();
    say('no throw');
  } catch (e) {
    say(`threw ${e.name}: ${e.message}`);
  }
};

const scenarios = {
  async speakOne() {
    voicerelay.speak('hello there', callback('f'));
  },
  async replace() {
    voicerelay.speak('a', callback('f'));
    voicerelay.speak('b', callback('g'));
  },
  async cancel() {
    voicerelay.speak('a', callback('f'));
    voicerelay.cancelSpeech();
  },
  async pauseContinue() {
    voicerelay.speak('a', callback('f'));
    voicerelay.pauseSpeech();
    await turns();
    say('paused');
    voicerelay.continueSpeech();
  },
  async startFails() {
    voicerelay.speak('a', callback('f'));
    await turns();
    say('refused');
    // The system lets speech start again.
    writeFileSync(path.join(process.env.ZOL_SIM_ROOT, 'sim/state.json'), '{"speechDurationMs":0}');
    voicerelay.speak('b', callback('g'));
  },
  async badArguments() {
    voicerelay.speak('a', callback('f'));
    thrown(() => voicerelay.speak(1, callback('x')));
    thrown(() => voicerelay.speak('c'));
    thrown(() => voicerelay.speak());
  },
  async beforeAnySpeak() {
    voicerelay.cancelSpeech();
    voicerelay.pauseSpeech();
    voicerelay.continueSpeech();
    await turns();
  },
};

await scenarios[process.argv[2]]();
say('done');
