// The mix's limiter, an AudioWorklet module (site/limiter.js; web_audio.js loads it): several
// clips started at once may add up past full scale, and this holds the sum at the ceiling
// without clipping it. It is the desktop's limiter (backend/audio_mixer.cpp, class Limiter)
// step for step, and its numbers are the same ones: the rules of src/backend/loudness.json,
// which the page hands over as the node's processorOptions (ceiling, lookaheadSeconds,
// releaseSeconds); there are no numbers of its own here. Each sample waits the look-ahead, so
// the gain is already down when a peak comes out; it goes down along a ramp over that time and
// comes back up with the release's time constant, so neither edge clicks. Below the ceiling
// nothing changes but the short delay. Node's tests load the same file (module.exports).
'use strict';

class Limiter {
  // `rate` in frames per second; `rules` as loudness.json has them.
  constructor(rate, rules) {
    for (const key of ['ceiling', 'lookaheadSeconds', 'releaseSeconds']) {
      if (!rules || !(rules[key] > 0)) throw new Error('crosswell limiter: no rule ' + key);
    }
    rate = Math.max(rate, 1);
    this.window = Math.max(1, Math.round(rules.lookaheadSeconds * rate));
    this.ceiling = Math.fround(rules.ceiling);
    this.release = 1 - Math.exp(-1 / (rules.releaseSeconds * rate));
    this.delay = [];  // per channel: window - 1 samples, a ring
    this.delayAt = 0;
    this.held = new Float64Array(this.window).fill(1);  // the last `window` smoothed gains
    this.heldAt = 0;
    this.sum = this.window;  // of held
    // The wanted gains of the window that may still be its smallest, in rising order: a ring.
    this.minFrame = new Float64Array(this.window);
    this.minGain = new Float32Array(this.window);
    this.minFirst = 0;
    this.minCount = 0;
    this.frame = 0;
    this.smooth = 1;
    this.gain = 1;
  }

  // Limits `frames` frames of the planar `input` (arrays per channel; a missing channel repeats
  // the last one, no input is silence) into `output` (arrays per channel).
  process(input, output, frames) {
    const channels = output.length, W = this.window;
    while (this.delay.length < channels) this.delay.push(new Float32Array(Math.max(W - 1, 1)));
    const sample = (c, i) => (input.length ? input[Math.min(c, input.length - 1)][i] : 0);
    for (let i = 0; i < frames; ++i) {
      let peak = 0;
      for (let c = 0; c < channels; ++c) peak = Math.max(peak, Math.abs(sample(c, i)));
      const wanted = peak > this.ceiling ? Math.fround(this.ceiling / peak) : 1;

      // The window's smallest wanted gain: drop what left the window, then the larger values
      // from the back, which can no longer be the smallest.
      if (this.minCount > 0 && this.minFrame[this.minFirst] + W <= this.frame) {
        this.minFirst = (this.minFirst + 1) % W;
        --this.minCount;
      }
      while (this.minCount > 0 &&
             this.minGain[(this.minFirst + this.minCount - 1) % W] >= wanted) {
        --this.minCount;
      }
      const at = (this.minFirst + this.minCount) % W;
      this.minFrame[at] = this.frame;
      this.minGain[at] = wanted;
      ++this.minCount;
      const smallest = this.minGain[this.minFirst];

      // Release smoothing (never above the smallest), then the mean of the last W of those:
      // each term covers the frame that leaves the delay now, so it never passes the ceiling.
      this.smooth = Math.min(smallest, this.smooth + (1 - this.smooth) * this.release);
      if (this.smooth > 1 - 1e-6) this.smooth = 1;
      this.sum += this.smooth - this.held[this.heldAt];
      this.held[this.heldAt] = this.smooth;
      this.heldAt = (this.heldAt + 1) % W;
      if (this.heldAt === 0) {  // the running sum drifts by rounding: summed afresh
        this.sum = 0;
        for (let k = 0; k < W; ++k) this.sum += this.held[k];
      }
      this.gain = Math.min(1, this.sum / W);
      ++this.frame;

      for (let c = 0; c < channels; ++c) {
        const x = sample(c, i);
        if (W === 1) {
          output[c][i] = x * this.gain;
          continue;
        }
        const ring = this.delay[c];
        output[c][i] = ring[this.delayAt] * this.gain;
        ring[this.delayAt] = x;
      }
      if (W > 1) this.delayAt = (this.delayAt + 1) % (W - 1);
    }
  }

  // Frames between a sample going in and coming out.
  get latencyFrames() { return this.window - 1; }
}

if (typeof registerProcessor === 'function') {
  registerProcessor('crosswell-limiter', class extends AudioWorkletProcessor {
    constructor(options) {
      super();
      this.limiter = new Limiter(sampleRate, options && options.processorOptions);
    }
    process(inputs, outputs) {
      const output = outputs[0];
      if (output.length) this.limiter.process(inputs[0], output, output[0].length);
      return true;
    }
  });
}
if (typeof module === 'object' && module.exports) module.exports = {Limiter};
