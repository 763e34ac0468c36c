// The browser's sound, linked with --js-library (C++ side: web_audio.cpp, web_glue.h): clips as
// AudioBuffers, a gain node per source and per one-shot, and the mix through a limiter (several
// clips started at once must not clip or distort; each keeps the loudness the game asked for)
// and a guard that clips what might still pass full scale. Browsers let sound start only after
// the player's first touch, click or key (and complain in the console about a context made
// before), so the context is made then; until it is, sources keep their volume and their own
// clip (the music), which starts with it, and one-shots, which nobody could hear, are dropped.
// The context is suspended while the page is hidden and resumed when it comes back.
// No line here may start with a hash sign: emscripten reads such lines as preprocessor lines.

var CrosswellAudio = {
  // Values here are written out as source text when the page is built: Maps and the like are
  // made at start-up.
  $CWAudio: {
    ctx: null,
    master: null,
    clips: [null],       // id -> AudioBuffer
    freeClips: [],
    sources: null,       // Map: source -> {gain, volume, own: {clip, loop, node, playing}}
    maxShots: 32,        // one-shots sounding at once; past this the oldest stops
    shots: [],           // every sounding one-shot, oldest first
    paused: false,
    gestured: false,
    limiterKind: 'none',  // which limiter the mix passes: 'worklet' or 'compressor'
    // The loudness rules (src/backend/loudness.json), handed over by cw_audio_init: the
    // limiter's ceiling, look-ahead and release, and the window in which repeats of one clip
    // on one source merge. The page has no numbers of its own for them.
    rules: null,
    failed: false,       // no Web Audio here

    source: function(id) {
      var s = CWAudio.sources.get(id);
      if (!s) {
        s = {gain: null, volume: 1, own: null};
        CWAudio.sources.set(id, s);
      }
      if (!s.gain && CWAudio.ctx) {
        s.gain = CWAudio.ctx.createGain();
        s.gain.gain.value = s.volume;
        s.gain.connect(CWAudio.master);
      }
      return s;
    },

    // Starts a source's own clip, when there is a context to play it in.
    startOwn: function(s) {
      var own = s.own, buffer = own && CWAudio.clips[own.clip];
      if (!CWAudio.ctx || !own || own.node || !buffer) return;
      var node = CWAudio.ctx.createBufferSource();
      node.buffer = buffer;
      node.loop = own.loop;
      node.connect(s.gain);
      node.onended = function() { own.playing = false; };
      own.node = node;
      node.start();
    },

    // Makes the context and the mix: sources -> master -> limiter -> guard -> speakers, the
    // compressor standing in for the limiter until the worklet's module has loaded. Then every
    // source gets its node and its own clip starts.
    start: function() {
      if (CWAudio.ctx || CWAudio.failed) return;
      var Ctx = window.AudioContext || window.webkitAudioContext;
      if (!Ctx) {
        CWAudio.failed = true;
        return;
      }
      var ctx;
      try {
        ctx = new Ctx();
      } catch (e) {
        CWAudio.failed = true;
        console.warn('crosswell: no sound: ' + e);
        return;
      }
      CWAudio.ctx = ctx;
      CWAudio.master = ctx.createGain();
      var guard = CWAudio.guard(ctx);
      guard.connect(ctx.destination);
      var standIn = CWAudio.limiter(ctx, false);
      CWAudio.master.connect(standIn.input);
      standIn.output.connect(guard);
      CWAudio.limiterKind = 'compressor';
      CWAudio.loadLimiter(ctx).then(function(ok) {
        if (!ok) return;
        var limiter = CWAudio.limiter(ctx, true);
        limiter.output.connect(guard);
        CWAudio.master.disconnect();
        CWAudio.master.connect(limiter.input);
        standIn.output.disconnect();
        CWAudio.limiterKind = 'worklet';
      });
      if (CWAudio.paused) ctx.suspend().catch(function() {});
      CWAudio.sources.forEach(function(s, id) { CWAudio.startOwn(CWAudio.source(id)); });
    },

    stopNode: function(node) {
      try { node.stop(); } catch (e) {}
      node.disconnect();
    },

    resumeAudio: function() {
      if (CWAudio.ctx && !CWAudio.paused && CWAudio.ctx.state !== 'running')
        CWAudio.ctx.resume().catch(function() {});
    },

    // The limiter (web_limiter.js, served as limiter.js) holds several clips started at once
    // under the rules' ceiling without clipping them; until its module has loaded, or where
    // the browser has no AudioWorklet, a compressor stands in: -3 dBFS, a hard knee, a steep
    // ratio, the rules' look-ahead as its attack and their release, with the mix scaled down by
    // the make-up gain that browsers add after it ((1 / gain at full scale)^0.6), so that what
    // stays under the threshold keeps its loudness.
    compressorThreshold: -3,
    compressorRatio: 20,

    limiterUrl: function() { return 'limiter.js?v=' + (Module['crosswellBuild'] || 'dev'); },

    // Resolves to true once the limiter's module is loaded on `ctx`.
    loadLimiter: function(ctx) {
      if (!ctx.audioWorklet || typeof AudioWorkletNode === 'undefined') return Promise.resolve(false);
      return ctx.audioWorklet.addModule(CWAudio.limiterUrl()).then(function() { return true; },
                                                                    function() { return false; });
    },

    // A limiter on `ctx`: {input, output}; the worklet's when `worklet`, else the compressor.
    limiter: function(ctx, worklet) {
      if (worklet) {
        var node = new AudioWorkletNode(ctx, 'crosswell-limiter',
                                        {processorOptions: CWAudio.rules});
        return {input: node, output: node};
      }
      var c = ctx.createDynamicsCompressor();
      c.threshold.value = CWAudio.compressorThreshold;
      c.knee.value = 0;
      c.ratio.value = CWAudio.compressorRatio;
      c.attack.value = CWAudio.rules.lookaheadSeconds;
      c.release.value = CWAudio.rules.releaseSeconds;
      var atFullScale = CWAudio.compressorThreshold * (1 - 1 / CWAudio.compressorRatio);  // dB
      var scale = ctx.createGain();
      scale.gain.value = Math.pow(Math.pow(10, atFullScale / 20), 0.6);
      scale.connect(c);
      return {input: scale, output: c};
    },

    // Whatever still passes full scale is clipped here, once for the whole mix.
    guard: function(ctx) {
      var clip = ctx.createWaveShaper();
      clip.curve = new Float32Array([-1, 0, 1]);
      clip.oversample = 'none';
      return clip;
    },

    // For tests and the console: renders the clips at `paths` ("Music/ShiBai") started together,
    // each at `scale`, through the page's limiter, offline; resolves to the peaks of the sum
    // after the limiter (`limited`) and after the guard too (`guarded`), of the first clip alone
    // after the limiter (`one`) and as asked (`oneAsked`), and which limiter it was.
    renderMix: function(paths, scale, seconds) {
      var rate = 44100, frames = Math.ceil(rate * seconds);
      var peakOf = function(data) {
        var peak = 0;
        for (var i = 0; i < data.length; ++i) peak = Math.max(peak, Math.abs(data[i]));
        return peak;
      };
      var decode = function(ctx, p) {
        var bytes = FS.readFile('/assets/' + p + '.wav');
        return ctx.decodeAudioData(bytes.buffer.slice(bytes.byteOffset,
                                                      bytes.byteOffset + bytes.length));
      };
      var worklet = false;
      var render = function(list, withGuard) {
        var ctx = new OfflineAudioContext(1, frames, rate);
        return CWAudio.loadLimiter(ctx).then(function(ok) {
          worklet = ok;
          var limiter = CWAudio.limiter(ctx, ok);
          var end = limiter.output;
          if (withGuard) {
            end = CWAudio.guard(ctx);
            limiter.output.connect(end);
          }
          end.connect(ctx.destination);
          return Promise.all(list.map(function(p) { return decode(ctx, p); })).then(function(bs) {
            bs.forEach(function(b) {
              var node = ctx.createBufferSource(), gain = ctx.createGain();
              node.buffer = b;
              gain.gain.value = scale;
              node.connect(gain);
              gain.connect(limiter.input);
              node.start(0);
            });
            return ctx.startRendering();
          });
        }).then(function(out) { return peakOf(out.getChannelData(0)); });
      };
      var asked = decode(new OfflineAudioContext(1, frames, rate), paths[0]).then(function(b) {
        return peakOf(b.getChannelData(0)) * scale;
      });
      return Promise.all([render(paths, false), render(paths, true), render(paths.slice(0, 1), false),
                          asked]).then(function(r) {
        return {limited: r[0], guarded: r[1], one: r[2], oneAsked: r[3],
                limiter: worklet ? 'worklet' : 'compressor'};
      });
    }
  },

  cw_audio_init__deps: ['$CWAudio', '$FS'],
  cw_audio_init: function(ceiling, lookaheadSeconds, releaseSeconds, repeatWindowSeconds) {
    CWAudio.rules = {ceiling: ceiling, lookaheadSeconds: lookaheadSeconds,
                     releaseSeconds: releaseSeconds, repeatWindowSeconds: repeatWindowSeconds};
    CWAudio.sources = new Map();
    Module['crosswellAudioState'] = function() {
      return CWAudio.ctx ? CWAudio.ctx.state : CWAudio.failed ? 'none' : 'suspended';
    };
    Module['crosswellLimiter'] = function() { return CWAudio.limiterKind; };
    Module['crosswellRenderMix'] = CWAudio.renderMix;
    Module['crosswellLoudnessRules'] = function() { return CWAudio.rules; };
    // The events that count as the player's gesture (a touchstart does not: its touchend does).
    var unlock = function() {
      CWAudio.gestured = true;
      CWAudio.start();
      CWAudio.resumeAudio();
    };
    ['touchend', 'mousedown', 'pointerup', 'keydown', 'click'].forEach(function(type) {
      document.addEventListener(type, unlock, {capture: true, passive: true});
    });
    // A browser that cannot tell whether the player has touched the page makes it at once;
    // its context starts suspended and the first touch resumes it.
    if (!navigator.userActivation) CWAudio.start();
  },

  // A clip's samples become an AudioBuffer, which needs no context.
  cw_audio_clip__deps: ['$CWAudio'],
  cw_audio_clip: function(samples, frames, channels, rate) {
    if (frames <= 0 || channels < 1 || channels > 2) return 0;
    var buffer;
    try {
      buffer = new AudioBuffer({numberOfChannels: channels, length: frames, sampleRate: rate});
    } catch (e) {
      buffer = null;
    }
    if (!buffer && CWAudio.ctx) {
      try {
        buffer = CWAudio.ctx.createBuffer(channels, frames, rate);
      } catch (e) {}
    }
    if (!buffer) return 0;
    var pcm = HEAP16.subarray(samples >> 1, (samples >> 1) + frames * channels);
    for (var ch = 0; ch < channels; ++ch) {
      var out = buffer.getChannelData(ch);
      for (var i = 0; i < frames; ++i) out[i] = pcm[i * channels + ch] / 32768;
    }
    var id = CWAudio.freeClips.length ? CWAudio.freeClips.pop() : CWAudio.clips.length;
    CWAudio.clips[id] = buffer;
    return id;
  },

  cw_audio_free_clip__deps: ['$CWAudio'],
  cw_audio_free_clip: function(id) {
    if (id > 0 && CWAudio.clips[id]) {
      CWAudio.clips[id] = null;  // nodes still playing it hold the buffer themselves
      CWAudio.freeClips.push(id);
    }
  },

  cw_audio_play__deps: ['$CWAudio', 'cw_audio_stop'],
  cw_audio_play: function(source, clip, volume, loop) {
    _cw_audio_stop(source);
    var s = CWAudio.source(source);
    s.volume = volume;
    if (s.gain) s.gain.gain.value = volume;
    if (!CWAudio.clips[clip]) return;
    s.own = {clip: clip, loop: !!loop, node: null, playing: true};
    CWAudio.startOwn(s);
  },

  cw_audio_stop__deps: ['$CWAudio'],
  cw_audio_stop: function(source) {
    var s = CWAudio.sources.get(source);
    if (!s || !s.own) return;
    if (s.own.node) CWAudio.stopNode(s.own.node);
    s.own.playing = false;
    s.own = null;
  },

  cw_audio_volume__deps: ['$CWAudio'],
  cw_audio_volume: function(source, volume) {
    var s = CWAudio.source(source);
    s.volume = volume;
    if (s.gain) s.gain.gain.value = volume;
  },

  cw_audio_one_shot__deps: ['$CWAudio'],
  cw_audio_one_shot: function(source, clip, scale) {
    var buffer = CWAudio.clips[clip];
    if (!CWAudio.ctx || !buffer) return;  // before the first touch nobody could hear it
    // The same clip started again a moment ago sounds as one, at the louder of the two scales:
    // stacked copies of one waveform would only add up to a louder, clipping copy of it.
    var now = CWAudio.ctx.currentTime;
    for (var i = 0; i < CWAudio.shots.length; ++i) {
      var earlier = CWAudio.shots[i];
      if (earlier.source === source && earlier.buffer === buffer &&
          now - earlier.at <= CWAudio.rules.repeatWindowSeconds) {
        earlier.gain.gain.value = Math.max(earlier.gain.gain.value, scale);
        return;
      }
    }
    var s = CWAudio.source(source);
    var node = CWAudio.ctx.createBufferSource();
    node.buffer = buffer;
    var gain = CWAudio.ctx.createGain();
    gain.gain.value = scale;
    node.connect(gain);
    gain.connect(s.gain);
    var shot = {node: node, gain: gain, source: source, buffer: buffer, at: now};
    node.onended = function() {
      gain.disconnect();
      var i = CWAudio.shots.indexOf(shot);
      if (i >= 0) CWAudio.shots.splice(i, 1);
    };
    CWAudio.shots.push(shot);
    while (CWAudio.shots.length > CWAudio.maxShots) {
      var old = CWAudio.shots.shift();
      CWAudio.stopNode(old.node);
      old.gain.disconnect();
    }
    node.start();
  },

  cw_audio_release__deps: ['$CWAudio', 'cw_audio_stop'],
  cw_audio_release: function(source) {
    var s = CWAudio.sources.get(source);
    if (!s) return;
    _cw_audio_stop(source);
    CWAudio.shots = CWAudio.shots.filter(function(shot) {
      if (shot.source !== source) return true;
      CWAudio.stopNode(shot.node);
      shot.gain.disconnect();
      return false;
    });
    if (s.gain) s.gain.disconnect();
    CWAudio.sources.delete(source);
  },

  cw_audio_is_playing__deps: ['$CWAudio'],
  cw_audio_is_playing: function(source) {
    var s = CWAudio.sources.get(source);
    return s && s.own && s.own.playing ? 1 : 0;
  },

  cw_audio_paused__deps: ['$CWAudio'],
  cw_audio_paused: function(paused) {
    CWAudio.paused = !!paused;
    if (!CWAudio.ctx) return;
    if (CWAudio.paused) {
      CWAudio.ctx.suspend().catch(function() {});
    } else if (CWAudio.gestured) {
      CWAudio.resumeAudio();
    }
  }
};

mergeInto(LibraryManager.library, CrosswellAudio);
