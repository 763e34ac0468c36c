// Crosswell's browser glue, linked with --js-library: WebGL drawing of the engine's draw list
// (one shader, the atlas and the text pictures as premultiplied textures), text rasterised on a
// 2D canvas and cached, Web Audio playback with a clip guard, and the persistent folder on
// IDBFS. The C++ side is web_glue.h. Input is left to emscripten's html5.h.
// No line here may start with a hash sign: emscripten reads such lines as preprocessor lines.

var CrosswellGlue = {
  // Values here are written out as source text when the page is built: Maps and the like are
  // made at start-up.
  $CW: {
    // ---- Drawing ---------------------------------------------------------------------------
    gl: null,
    canvas: null,
    program: null,
    loc: null,
    vbo: null,
    ibo: null,
    textVbo: null,
    textIbo: null,
    atlasTex: null,
    atlasPixels: null,   // premultiplied copy, for a context restore
    atlasSize: [0, 0],
    bound: 0,            // what the attributes point at: 1 the list, 2 the text quad
    frame: 0,
    texts: null,         // Map: key -> {tex, width, pad, lineHeight, w, h, last}
    scratch: null,       // 2D canvas for rasterising text
    quad: null,          // 4 vertices x 5 words: x, y, u, v, colour
    quadWords: null,
    firstFrameDone: false,
    evictAfter: 120,     // a text unused this many frames loses its texture
    maxTexts: 256,

    fontFamily: '"DejaVu Sans", "Noto Sans", Roboto, "Helvetica Neue", Arial, sans-serif',

    compile: function(gl, type, source) {
      var s = gl.createShader(type);
      gl.shaderSource(s, source);
      gl.compileShader(s);
      if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) {
        console.error('crosswell: shader: ' + gl.getShaderInfoLog(s));
        return null;
      }
      return s;
    },

    setUpGl: function() {
      var opts = {alpha: false, antialias: true, depth: false, stencil: false,
                  premultipliedAlpha: true, preserveDrawingBuffer: false};
      var gl = CW.canvas.getContext('webgl2', opts);
      if (!gl) {
        gl = CW.canvas.getContext('webgl', opts) ||
             CW.canvas.getContext('experimental-webgl', opts);
        if (!gl || !gl.getExtension('OES_element_index_uint')) return false;
      }
      CW.gl = gl;
      var vs = CW.compile(gl, gl.VERTEX_SHADER,
          'attribute vec2 aPos; attribute vec2 aUv; attribute vec4 aColor;\n' +
          'uniform vec2 uScale; varying vec2 vUv; varying vec4 vColor;\n' +
          'void main() {\n' +
          '  gl_Position = vec4(aPos.x * uScale.x - 1.0, 1.0 - aPos.y * uScale.y, 0.0, 1.0);\n' +
          '  vUv = aUv; vColor = vec4(aColor.rgb * aColor.a, aColor.a);\n' +
          '}\n');
      var fs = CW.compile(gl, gl.FRAGMENT_SHADER,
          'precision mediump float;\n' +
          'uniform sampler2D uTex; varying vec2 vUv; varying vec4 vColor;\n' +
          'void main() { gl_FragColor = texture2D(uTex, vUv) * vColor; }\n');
      if (!vs || !fs) return false;
      var p = gl.createProgram();
      gl.attachShader(p, vs);
      gl.attachShader(p, fs);
      gl.linkProgram(p);
      if (!gl.getProgramParameter(p, gl.LINK_STATUS)) {
        console.error('crosswell: program: ' + gl.getProgramInfoLog(p));
        return false;
      }
      CW.program = p;
      CW.loc = {pos: gl.getAttribLocation(p, 'aPos'), uv: gl.getAttribLocation(p, 'aUv'),
                color: gl.getAttribLocation(p, 'aColor'), scale: gl.getUniformLocation(p, 'uScale'),
                tex: gl.getUniformLocation(p, 'uTex')};
      gl.useProgram(p);
      gl.uniform1i(CW.loc.tex, 0);
      gl.enableVertexAttribArray(CW.loc.pos);
      gl.enableVertexAttribArray(CW.loc.uv);
      gl.enableVertexAttribArray(CW.loc.color);
      CW.vbo = gl.createBuffer();
      CW.ibo = gl.createBuffer();
      CW.textVbo = gl.createBuffer();
      CW.textIbo = gl.createBuffer();
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, CW.textIbo);
      gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint32Array([0, 1, 2, 0, 2, 3]), gl.STATIC_DRAW);
      CW.bound = 0;
      gl.disable(gl.DEPTH_TEST);
      gl.disable(gl.CULL_FACE);
      gl.enable(gl.BLEND);
      gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      CW.atlasTex = CW.newTexture();
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, CW.atlasSize[0], CW.atlasSize[1], 0, gl.RGBA,
                    gl.UNSIGNED_BYTE, CW.atlasPixels);
      CW.texts.clear();
      return true;
    },

    newTexture: function() {
      var gl = CW.gl;
      var t = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      return t;
    },

    // Points the attributes at a buffer of vertices laid out as DrawVertex (20 bytes).
    pointAt: function(which) {
      if (CW.bound === which) return;
      var gl = CW.gl;
      gl.bindBuffer(gl.ARRAY_BUFFER, which === 1 ? CW.vbo : CW.textVbo);
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, which === 1 ? CW.ibo : CW.textIbo);
      gl.vertexAttribPointer(CW.loc.pos, 2, gl.FLOAT, false, 20, 0);
      gl.vertexAttribPointer(CW.loc.uv, 2, gl.FLOAT, false, 20, 8);
      gl.vertexAttribPointer(CW.loc.color, 4, gl.UNSIGNED_BYTE, true, 20, 16);
      CW.bound = which;
    },

    // The picture of a text (or of its outline), white on clear, rasterised on first use.
    text: function(text, size, bold, outline) {
      var key = size + '|' + bold + '|' + outline + '|' + text;
      var e = CW.texts.get(key);
      if (e) {
        e.last = CW.frame;
        return e;
      }
      if (!CW.scratch) CW.scratch = document.createElement('canvas');
      var c = CW.scratch, ctx = c.getContext('2d');
      var font = (bold ? 'bold ' : '') + size + 'px ' + CW.fontFamily;
      ctx.font = font;
      var m = ctx.measureText(text);
      var ascent = m.fontBoundingBoxAscent, descent = m.fontBoundingBoxDescent;
      if (!(ascent > 0)) ascent = Math.ceil(size * 0.93);
      if (!(descent > 0)) descent = Math.ceil(size * 0.24);
      var width = Math.max(1, Math.ceil(m.width));
      var lineHeight = Math.ceil(ascent + descent);
      var pad = outline + 2;
      c.width = width + 2 * pad;
      c.height = lineHeight + 2 * pad;
      ctx = c.getContext('2d');
      ctx.clearRect(0, 0, c.width, c.height);
      ctx.font = font;
      ctx.textBaseline = 'alphabetic';
      ctx.textAlign = 'left';
      ctx.fillStyle = '#fff';
      if (outline > 0) {
        ctx.strokeStyle = '#fff';
        ctx.lineJoin = 'round';
        ctx.lineWidth = 2 * outline;
        ctx.strokeText(text, pad, pad + ascent);
      }
      ctx.fillText(text, pad, pad + ascent);
      var gl = CW.gl;
      var tex = CW.newTexture();
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, c);
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      e = {tex: tex, width: width, pad: pad, lineHeight: lineHeight, w: c.width, h: c.height,
           last: CW.frame};
      CW.texts.set(key, e);
      return e;
    },

    // Draws picture `e` with its text line starting at x0 (text space, raster pixels).
    blit: function(e, x0, color, extra, a, b, c, d, tx, ty) {
      var gl = CW.gl, q = CW.quad, w = CW.quadWords;
      var left = (x0 - e.pad) * extra, right = (x0 - e.pad + e.w) * extra;
      var top = (-e.lineHeight / 2 - e.pad) * extra, bottom = top + e.h * extra;
      var xs = [left, right, right, left], ys = [top, top, bottom, bottom];
      var us = [0, 1, 1, 0], vs = [0, 0, 1, 1];
      for (var i = 0; i < 4; ++i) {
        q[i * 5] = a * xs[i] + c * ys[i] + tx;
        q[i * 5 + 1] = b * xs[i] + d * ys[i] + ty;
        q[i * 5 + 2] = us[i];
        q[i * 5 + 3] = vs[i];
        w[i * 5 + 4] = color;
      }
      CW.pointAt(2);
      gl.bufferData(gl.ARRAY_BUFFER, q, gl.STREAM_DRAW);
      gl.bindTexture(gl.TEXTURE_2D, e.tex);
      gl.drawElements(gl.TRIANGLES, 6, gl.UNSIGNED_INT, 0);
    },

    evict: function() {
      var now = CW.frame;
      CW.texts.forEach(function(e, key) {
        if (now - e.last >= CW.evictAfter) {
          CW.gl.deleteTexture(e.tex);
          CW.texts.delete(key);
        }
      });
      while (CW.texts.size > CW.maxTexts) {
        var oldestKey = null, oldest = null;
        CW.texts.forEach(function(e, key) {
          if (!oldest || e.last < oldest.last) { oldest = e; oldestKey = key; }
        });
        if (oldest.last === now) break;
        CW.gl.deleteTexture(oldest.tex);
        CW.texts.delete(oldestKey);
      }
    },

    // ---- Sound -----------------------------------------------------------------------------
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
      var s = CW.sources.get(id);
      if (!s && CW.ctx) {
        var gain = CW.ctx.createGain();
        gain.connect(CW.master);
        s = {gain: gain, own: null};
        CW.sources.set(id, s);
      }
      return s;
    },

    stopNode: function(node) {
      try { node.stop(); } catch (e) {}
      node.disconnect();
    },

    resumeAudio: function() {
      if (CW.ctx && !CW.paused && CW.ctx.state !== 'running') CW.ctx.resume().catch(function() {});
    },

    // ---- The persistent folder ---------------------------------------------------------------
    syncing: false,
    syncAgain: false,

    persist: function() {
      if (CW.syncing) {
        CW.syncAgain = true;
        return;
      }
      CW.syncing = true;
      Module['crosswellStorage'].pending = true;
      FS.syncfs(false, function(err) {
        CW.syncing = false;
        if (err) {
          Module['crosswellStorage'].errors++;
          console.warn('crosswell: progress not written to the browser storage: ' + err);
        }
        if (CW.syncAgain) {
          CW.syncAgain = false;
          CW.persist();
          return;
        }
        Module['crosswellStorage'].pending = false;
        Module['crosswellStorage'].writes++;
      });
    }
  },

  cw_gl_init__deps: ['$CW'],
  cw_gl_init: function(rgba, width, height) {
    CW.texts = new Map();
    CW.canvas = Module['canvas'] || document.getElementById('canvas');
    if (!CW.canvas) return 0;
    var n = width * height * 4;
    var px = new Uint8Array(n);
    px.set(HEAPU8.subarray(rgba, rgba + n));
    for (var i = 0; i < n; i += 4) {
      var a = px[i + 3];
      if (a === 255) continue;
      px[i] = Math.round(px[i] * a / 255);
      px[i + 1] = Math.round(px[i + 1] * a / 255);
      px[i + 2] = Math.round(px[i + 2] * a / 255);
    }
    CW.atlasPixels = px;
    CW.atlasSize = [width, height];
    var buffer = new ArrayBuffer(80);
    CW.quad = new Float32Array(buffer);
    CW.quadWords = new Uint32Array(buffer);
    CW.canvas.addEventListener('webglcontextlost', function(e) {
      e.preventDefault();
      CW.gl = null;
    }, false);
    CW.canvas.addEventListener('webglcontextrestored', function() { CW.setUpGl(); }, false);
    return CW.setUpGl() ? 1 : 0;
  },

  cw_gl_begin__deps: ['$CW'],
  cw_gl_begin: function(width, height, r, g, b, vertices, vertexBytes, indices, indexCount) {
    var gl = CW.gl;
    if (!gl) return;
    ++CW.frame;
    gl.viewport(0, 0, CW.canvas.width, CW.canvas.height);
    gl.clearColor(r, g, b, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.uniform2f(CW.loc.scale, 2 / Math.max(width, 1), 2 / Math.max(height, 1));
    CW.bound = 0;
    CW.pointAt(1);
    gl.bufferData(gl.ARRAY_BUFFER, HEAPU8.subarray(vertices, vertices + vertexBytes),
                  gl.STREAM_DRAW);
    var first = indices >> 2;
    gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, HEAPU32.subarray(first, first + indexCount),
                  gl.STREAM_DRAW);
  },

  cw_gl_triangles__deps: ['$CW'],
  cw_gl_triangles: function(first, count) {
    var gl = CW.gl;
    if (!gl || count < 3) return;
    CW.pointAt(1);
    gl.bindTexture(gl.TEXTURE_2D, CW.atlasTex);
    gl.drawElements(gl.TRIANGLES, count - count % 3, gl.UNSIGNED_INT, first * 4);
  },

  cw_gl_text__deps: ['$CW'],
  cw_gl_text: function(text, length, size, bold, outline, color, outlineColor, align, extra, a, b,
                       c, d, tx, ty) {
    if (!CW.gl || length <= 0) return;
    var s = UTF8ToString(text, length);
    var fill = CW.text(s, size, bold, 0);
    var x0 = align === 0 ? 0 : align === 1 ? -fill.width / 2 : -fill.width;
    if (outline > 0) {
      var ring = CW.text(s, size, bold, outline);
      CW.blit(ring, x0, outlineColor, extra, a, b, c, d, tx, ty);
    }
    CW.blit(fill, x0, color, extra, a, b, c, d, tx, ty);
  },

  cw_gl_end__deps: ['$CW', 'cw_page_first_frame'],
  cw_gl_end: function() {
    if (!CW.gl) return;
    CW.evict();
    if (!CW.firstFrameDone) {
      CW.firstFrameDone = true;
      _cw_page_first_frame();
    }
  },

  cw_gl_cached_texts__deps: ['$CW'],
  cw_gl_cached_texts: function() { return CW.texts.size; },

  cw_page_first_frame: function() {
    if (Module['onFirstFrame']) Module['onFirstFrame']();
  },

  cw_audio_init__deps: ['$CW'],
  cw_audio_init: function() {
    CW.sources = new Map();
    var Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return;
    try {
      CW.ctx = new Ctx();
    } catch (e) {
      console.warn('crosswell: no sound: ' + e);
      return;
    }
    // Loudness above full scale is clipped here, once for the whole mix.
    var guard = CW.ctx.createWaveShaper();
    guard.curve = new Float32Array([-1, 0, 1]);
    guard.oversample = 'none';
    guard.connect(CW.ctx.destination);
    CW.master = CW.ctx.createGain();
    CW.master.connect(guard);
    Module['crosswellAudioState'] = function() { return CW.ctx.state; };
    // Browsers start the context suspended until the player touches, clicks or types.
    var unlock = function() {
      CW.gestured = true;
      CW.resumeAudio();
    };
    ['touchstart', 'touchend', 'mousedown', 'pointerup', 'keydown'].forEach(function(type) {
      document.addEventListener(type, unlock, {capture: true, passive: true});
    });
  },

  cw_audio_clip__deps: ['$CW'],
  cw_audio_clip: function(samples, frames, channels, rate) {
    if (!CW.ctx || frames <= 0 || channels < 1 || channels > 2) return 0;
    var buffer;
    try {
      buffer = CW.ctx.createBuffer(channels, frames, rate);
    } catch (e) {
      return 0;
    }
    var pcm = HEAP16.subarray(samples >> 1, (samples >> 1) + frames * channels);
    for (var ch = 0; ch < channels; ++ch) {
      var out = buffer.getChannelData(ch);
      for (var i = 0; i < frames; ++i) out[i] = pcm[i * channels + ch] / 32768;
    }
    var id = CW.freeClips.length ? CW.freeClips.pop() : CW.clips.length;
    CW.clips[id] = buffer;
    return id;
  },

  cw_audio_free_clip__deps: ['$CW'],
  cw_audio_free_clip: function(id) {
    if (id > 0 && CW.clips[id]) {
      CW.clips[id] = null;  // nodes still playing it hold the buffer themselves
      CW.freeClips.push(id);
    }
  },

  cw_audio_play__deps: ['$CW', 'cw_audio_stop'],
  cw_audio_play: function(source, clip, volume, loop) {
    var s = CW.source(source);
    if (!s) return;
    _cw_audio_stop(source);
    s.gain.gain.value = volume;
    var buffer = CW.clips[clip];
    if (!buffer) return;
    var node = CW.ctx.createBufferSource();
    node.buffer = buffer;
    node.loop = !!loop;
    node.connect(s.gain);
    var own = {node: node, playing: true};
    node.onended = function() { own.playing = false; };
    s.own = own;
    node.start();
  },

  cw_audio_stop__deps: ['$CW'],
  cw_audio_stop: function(source) {
    var s = CW.sources.get(source);
    if (!s || !s.own) return;
    CW.stopNode(s.own.node);
    s.own.playing = false;
    s.own = null;
  },

  cw_audio_volume__deps: ['$CW'],
  cw_audio_volume: function(source, volume) {
    var s = CW.source(source);
    if (s) s.gain.gain.value = volume;
  },

  cw_audio_one_shot__deps: ['$CW'],
  cw_audio_one_shot: function(source, clip, scale) {
    var s = CW.source(source), buffer = CW.clips[clip];
    if (!s || !buffer) return;
    var node = CW.ctx.createBufferSource();
    node.buffer = buffer;
    var gain = CW.ctx.createGain();
    gain.gain.value = scale;
    node.connect(gain);
    gain.connect(s.gain);
    var shot = {node: node, gain: gain, source: source};
    node.onended = function() {
      gain.disconnect();
      var i = CW.shots.indexOf(shot);
      if (i >= 0) CW.shots.splice(i, 1);
    };
    CW.shots.push(shot);
    while (CW.shots.length > CW.maxShots) {
      var old = CW.shots.shift();
      CW.stopNode(old.node);
      old.gain.disconnect();
    }
    node.start();
  },

  cw_audio_release__deps: ['$CW', 'cw_audio_stop'],
  cw_audio_release: function(source) {
    var s = CW.sources.get(source);
    if (!s) return;
    _cw_audio_stop(source);
    CW.shots = CW.shots.filter(function(shot) {
      if (shot.source !== source) return true;
      CW.stopNode(shot.node);
      shot.gain.disconnect();
      return false;
    });
    s.gain.disconnect();
    CW.sources.delete(source);
  },

  cw_audio_is_playing__deps: ['$CW'],
  cw_audio_is_playing: function(source) {
    var s = CW.sources.get(source);
    return s && s.own && s.own.playing ? 1 : 0;
  },

  cw_audio_paused__deps: ['$CW'],
  cw_audio_paused: function(paused) {
    CW.paused = !!paused;
    if (!CW.ctx) return;
    if (CW.paused) {
      CW.ctx.suspend().catch(function() {});
    } else if (CW.gestured) {
      CW.resumeAudio();
    }
  },

  cw_storage_mount__deps: ['$CW', '$FS', '$IDBFS'],
  cw_storage_mount: function(path, ready, arg) {
    var dir = UTF8ToString(path);
    Module['crosswellStorage'] = {pending: false, writes: 0, errors: 0, loaded: false};
    try {
      FS.mkdir(dir);
    } catch (e) {}
    var done = function() {
      Module['crosswellStorage'].loaded = true;
      {{{ makeDynCall('vi', 'ready') }}}(arg);
    };
    try {
      FS.mount(IDBFS, {}, dir);
    } catch (e) {
      console.warn('crosswell: no persistent storage, progress lasts until the page closes: ' + e);
      done();
      return;
    }
    FS.syncfs(true, function(err) {
      if (err) console.warn('crosswell: cannot read the browser storage: ' + err);
      done();
    });
  },

  cw_storage_persist__deps: ['$CW'],
  cw_storage_persist: function() { CW.persist(); }
};

mergeInto(LibraryManager.library, CrosswellGlue);
