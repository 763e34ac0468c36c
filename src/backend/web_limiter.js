// The mix's limiter, an AudioWorklet module (site/limiter.js; web_audio.js loads it): several
// clips started at once may add up past full scale, and this holds the sum at CEILING without
// clipping it. Each sample waits LOOKAHEAD seconds, so the gain is already down when a peak
// comes out; it goes down along a ramp over that time and comes back up slowly (RELEASE), so
// neither edge clicks and low notes are not distorted within their cycle. Below the ceiling
// (one clip, at most 0.7 of full scale) nothing changes but the short delay.
'use strict';

const CEILING = 0.9;     // of full scale
const LOOKAHEAD = 0.005;  // seconds
const RELEASE = 0.15;     // seconds, time constant of the way back up

class CrosswellLimiter extends AudioWorkletProcessor {
  constructor() {
    super();
    this.length = Math.max(1, Math.round(LOOKAHEAD * sampleRate));
    this.delay = [];           // per channel: the last `length` samples, a ring
    this.at = 0;               // ring position
    // The gain each of the last length + 1 samples needs (a ring), and the indices of a rising
    // run of it: the minimum over those samples is at the front.
    this.need = new Float32Array(this.length + 1);
    this.queue = new Float64Array(this.length + 1);  // a ring of sample indices
    this.head = 0;
    this.size = 0;
    this.n = 0;                // samples seen
    this.mins = new Float32Array(this.length);  // sliding minima of the last `length` samples
    this.sum = this.length;    // their sum (all 1 at the start)
    this.mins.fill(1);
    this.gain = 1;
    this.up = 1 - Math.exp(-1 / (RELEASE * sampleRate));
  }

  process(inputs, outputs) {
    const input = inputs[0], output = outputs[0];
    const channels = output.length, frames = output[0].length, L = this.length;
    while (this.delay.length < channels) this.delay.push(new Float32Array(L));
    for (let i = 0; i < frames; ++i) {
      let peak = 0;
      for (let c = 0; c < channels; ++c) {
        const x = input.length ? input[Math.min(c, input.length - 1)][i] : 0;
        peak = Math.max(peak, Math.abs(x));
      }
      const need = peak > CEILING ? CEILING / peak : 1;
      // The smallest gain that any sample from n - L to n needs: the one leaving the delay now
      // and every one waiting behind it.
      const n = this.n++, q = this.queue, Q = L + 1;
      if (this.size && q[this.head] < n - L) {
        this.head = (this.head + 1) % Q;
        --this.size;
      }
      this.need[n % Q] = need;
      while (this.size && this.need[q[(this.head + this.size - 1) % Q] % Q] >= need) --this.size;
      q[(this.head + this.size) % Q] = n;
      ++this.size;
      const min = this.need[q[this.head] % Q];
      // Averaged over the last L steps: a ramp that reaches each minimum by the time its sample
      // leaves the delay, never later (each of those L minima covers that sample).
      this.sum += min - this.mins[n % L];
      this.mins[n % L] = min;
      const ramp = Math.min(1, this.sum / L);
      this.gain = Math.min(ramp, this.gain + (1 - this.gain) * this.up);
      for (let c = 0; c < channels; ++c) {
        const ring = this.delay[c];
        const x = input.length ? input[Math.min(c, input.length - 1)][i] : 0;
        output[c][i] = ring[this.at] * this.gain;
        ring[this.at] = x;
      }
      this.at = (this.at + 1) % L;
    }
    return true;
  }
}

registerProcessor('crosswell-limiter', CrosswellLimiter);
