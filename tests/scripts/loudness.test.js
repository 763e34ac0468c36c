// The page's loudness rules, without a browser: its limiter (src/backend/web_limiter.js, the
// AudioWorklet module) meets the same cases as the desktop's (tests/backend/loudness_cases.json,
// with the rules of src/backend/loudness.json, tests/backend/loudness_test.cpp), and its
// one-shots (src/backend/web_audio.js) merge a clip started again on the same source within
// the rules' window, as the desktop's mixer does.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const {describe, test} = require('node:test');

const ROOT = path.join(__dirname, '..', '..');
const rules = JSON.parse(fs.readFileSync(path.join(ROOT, 'src/backend/loudness.json'), 'utf8'));
const shared =
    JSON.parse(fs.readFileSync(path.join(ROOT, 'tests/backend/loudness_cases.json'), 'utf8'));
const {Limiter} = require(path.join(ROOT, 'src/backend/web_limiter.js'));

// One channel of a case's signal, as the shared file describes it (float samples, as Web Audio
// carries them).
function signal(s, rate) {
  const frames = Math.round(s.seconds * rate);
  const out = new Float32Array(frames);
  for (let n = 0; n < frames; ++n)
    out[n] = 'sine' in s ? s.amplitude * Math.sin(2 * Math.PI * s.sine * n / rate) : s.level;
  if ('spike' in s) out[Math.round(s.spikeAt * rate)] = s.spike;
  return out;
}

// The limiter's output for a case, run in render quanta of 128 frames as a worklet is.
function limit(c) {
  const input = signal(c.signal, c.rate);
  const limiter = new Limiter(c.rate, rules);
  const outs = Array.from({length: c.channels}, () => new Float32Array(input.length));
  for (let at = 0; at < input.length; at += 128) {
    const n = Math.min(128, input.length - at);
    const block = Array.from({length: c.channels}, () => input.subarray(at, at + n));
    limiter.process(block, outs.map((o) => o.subarray(at, at + n)), n);
  }
  return {input, limiter, outs};
}

describe('the page\'s limiter meets the shared loudness rule', () => {
  for (const c of shared.cases) {
    test(c.name, () => {
      const {input, limiter, outs} = limit(c);
      const out = outs[0];
      for (const other of outs.slice(1)) assert.deepEqual(other, out, 'every channel agrees');
      const window = Math.max(1, Math.round(rules.lookaheadSeconds * c.rate));
      const latency = window - 1;
      assert.equal(limiter.latencyFrames, latency);
      const ceiling = Math.fround(rules.ceiling);
      for (let n = 0; n < out.length; ++n)
        assert.ok(Math.abs(out[n]) <= ceiling * (1 + 1e-6), `frame ${n}: ${out[n]}`);
      if (c.expect === 'unchanged') {
        for (let n = 0; n + latency < out.length; ++n)
          if (out[n + latency] !== input[n]) assert.fail(`frame ${n}: ${out[n + latency]}`);
      } else if (c.expect === 'held') {
        let loudest = 0;
        for (let n = out.length >> 1; n < out.length; ++n) loudest = Math.max(loudest, Math.abs(out[n]));
        assert.ok(loudest >= ceiling * 0.97, `held at the ceiling, not turned down: ${loudest}`);
      } else {
        assert.equal(c.expect, 'spike');
        const s = c.signal, at = Math.round(s.spikeAt * c.rate);
        const level = Math.fround(s.level);
        assert.ok(Math.abs(out[at + latency] - ceiling) < 1e-5, 'the spike itself, at the ceiling');
        assert.equal(out[at - window - 1 + latency], level, 'before the look-ahead, untouched');
        assert.ok(out[at - 1 + latency] < level, 'the gain is down before the spike comes out');
        const first = 1 - ceiling / s.spike;
        const left = (releases) => {
          const n = at + latency + window + Math.round(releases * rules.releaseSeconds * c.rate);
          return (1 - out[n] / level) / first;
        };
        assert.ok(left(1) > 0.25 && left(1) < 0.5, `one release time later: ${left(1)}`);
        assert.ok(left(5) < 0.02, `five release times later: ${left(5)}`);
      }
    });
  }

  test('a limiter without the rules refuses to start', () => {
    assert.throws(() => new Limiter(44100, undefined), /no rule ceiling/);
    assert.throws(() => new Limiter(44100, {ceiling: 0.9, lookaheadSeconds: 0.005}),
                  /no rule releaseSeconds/);
  });
});

// The page's sound library (an emscripten --js-library file) in a context of its own, with a
// stand-in for the audio context that counts the nodes started.
function soundLibrary() {
  const context = {Math, Map, Float32Array, console};
  vm.createContext(context);
  vm.runInContext(fs.readFileSync(path.join(ROOT, 'src/backend/web_audio.js'), 'utf8') +
                  '\nvar CWAudio = CrosswellAudio.$CWAudio;',
                  Object.assign(context, {mergeInto() {}, LibraryManager: {library: {}}}));
  const started = [];
  const node = () => ({connect() {}, disconnect() {}, gain: {value: 1}});
  const ctx = {
    currentTime: 0,
    createGain: node,
    createBufferSource() {
      const n = node();
      n.start = () => started.push(n);
      n.stop = () => {};
      return n;
    },
  };
  const lib = context.CrosswellAudio, audio = context.CWAudio;
  audio.rules = {repeatWindowSeconds: rules.repeatWindowSeconds};
  audio.sources = new Map();
  audio.ctx = ctx;
  audio.master = node();
  audio.clips = [null, {name: 'chime'}, {name: 'thud'}];
  return {oneShot: lib.cw_audio_one_shot, ctx, started, shots: audio.shots};
}

describe('the page\'s one-shots', () => {
  test('a clip started again on its source within the window sounds once, at the louder scale',
       () => {
         const page = soundLibrary();
         page.oneShot(1, 1, 0.5);
         page.ctx.currentTime = rules.repeatWindowSeconds / 2;
         page.oneShot(1, 1, 2);
         page.oneShot(1, 1, 1);
         assert.equal(page.started.length, 1);
         assert.equal(page.shots[0].gain.gain.value, 2);
       });

  test('later, on another source or another clip, it is a sound of its own', () => {
    const page = soundLibrary();
    page.oneShot(1, 1, 1);
    page.oneShot(2, 1, 1);  // another source
    page.oneShot(1, 2, 1);  // another clip
    page.ctx.currentTime = rules.repeatWindowSeconds * 1.5;
    page.oneShot(1, 1, 1);  // past the window
    assert.equal(page.started.length, 4);
  });
});
