// The browser's sound, linked with --js-library (C++ side: web_audio.cpp, web_glue.h): clips as
// AudioBuffers, a gain node per source and per one-shot, and a guard that clips the mix at full
// scale. The context starts suspended until the player's first touch, click or key.
// No line here may start with a hash sign: emscripten reads such lines as preprocessor lines.

var CrosswellAudio = {
  // Values here are written out as source text when the page is built: Maps and the like are
  // made at start-up.
  $CWAudio: {
    ctx: null,
    master: null,
    clips: [null],       // id -> AudioBuffer
    freeClips: [],
    sources: null,       // Map: source -> {gain, own: {node, playing}}
    maxShots: 32,        // one-shots sounding at once; past this the oldest stops
    shots: [],           // every sounding one-shot, oldest first
    paused: false,
    gestured: false,

    source: function(id) {
      var s = CWAudio.sources.get(id);
      if (!s && CWAudio.ctx) {
        var gain = CWAudio.ctx.createGain();
        gain.connect(CWAudio.master);
        s = {gain: gain, own: null};
        CWAudio.sources.set(id, s);
      }
      return s;
    },

    stopNode: function(node) {
      try { node.stop(); } catch (e) {}
      node.disconnect();
    },

    resumeAudio: function() {
      if (CWAudio.ctx && !CWAudio.paused && CWAudio.ctx.state !== 'running') CWAudio.ctx.resume().catch(function() {});
    }
  },

  cw_audio_init__deps: ['$CWAudio'],
  cw_audio_init: function() {
    CWAudio.sources = new Map();
    var Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return;
    try {
      CWAudio.ctx = new Ctx();
    } catch (e) {
      console.warn('crosswell: no sound: ' + e);
      return;
    }
    // Loudness above full scale is clipped here, once for the whole mix.
    var guard = CWAudio.ctx.createWaveShaper();
    guard.curve = new Float32Array([-1, 0, 1]);
    guard.oversample = 'none';
    guard.connect(CWAudio.ctx.destination);
    CWAudio.master = CWAudio.ctx.createGain();
    CWAudio.master.connect(guard);
    Module['crosswellAudioState'] = function() { return CWAudio.ctx.state; };
    // Browsers start the context suspended until the player touches, clicks or types.
    var unlock = function() {
      CWAudio.gestured = true;
      CWAudio.resumeAudio();
    };
    ['touchstart', 'touchend', 'mousedown', 'pointerup', 'keydown'].forEach(function(type) {
      document.addEventListener(type, unlock, {capture: true, passive: true});
    });
  },

  cw_audio_clip__deps: ['$CWAudio'],
  cw_audio_clip: function(samples, frames, channels, rate) {
    if (!CWAudio.ctx || frames <= 0 || channels < 1 || channels > 2) return 0;
    var buffer;
    try {
      buffer = CWAudio.ctx.createBuffer(channels, frames, rate);
    } catch (e) {
      return 0;
    }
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
    var s = CWAudio.source(source);
    if (!s) return;
    _cw_audio_stop(source);
    s.gain.gain.value = volume;
    var buffer = CWAudio.clips[clip];
    if (!buffer) return;
    var node = CWAudio.ctx.createBufferSource();
    node.buffer = buffer;
    node.loop = !!loop;
    node.connect(s.gain);
    var own = {node: node, playing: true};
    node.onended = function() { own.playing = false; };
    s.own = own;
    node.start();
  },

  cw_audio_stop__deps: ['$CWAudio'],
  cw_audio_stop: function(source) {
    var s = CWAudio.sources.get(source);
    if (!s || !s.own) return;
    CWAudio.stopNode(s.own.node);
    s.own.playing = false;
    s.own = null;
  },

  cw_audio_volume__deps: ['$CWAudio'],
  cw_audio_volume: function(source, volume) {
    var s = CWAudio.source(source);
    if (s) s.gain.gain.value = volume;
  },

  cw_audio_one_shot__deps: ['$CWAudio'],
  cw_audio_one_shot: function(source, clip, scale) {
    var s = CWAudio.source(source), buffer = CWAudio.clips[clip];
    if (!s || !buffer) return;
    var node = CWAudio.ctx.createBufferSource();
    node.buffer = buffer;
    var gain = CWAudio.ctx.createGain();
    gain.gain.value = scale;
    node.connect(gain);
    gain.connect(s.gain);
    var shot = {node: node, gain: gain, source: source};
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
    s.gain.disconnect();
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
