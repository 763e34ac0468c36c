// The browser's drawing, linked with --js-library (C++ side: web_draw.cpp, web_glue.h): the
// engine's draw list through WebGL (one shader, the atlas and the text pictures as premultiplied
// textures), and texts rasterised on a 2D canvas, cached per text, size, weight and outline.
// No line here may start with a hash sign: emscripten reads such lines as preprocessor lines.

var CrosswellDraw = {
  // Values here are written out as source text when the page is built: Maps and the like are
  // made at start-up.
  $CWDraw: {
    gl: null,
    canvas: null,
    programs: null,      // [textured, solid]
    scales: null,        // their uScale uniforms
    using: 0,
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
    listSize: [1, 1],    // the list's size in pixels, which is stretched over the canvas
    clip: null,          // the rectangle being redrawn: canvas pixels [x, y from the bottom, w, h]
    drawn: null,         // [width, height, restores] of the canvas when last drawn
    bands: null,         // the background's bands of equal colour, and what they were made for
    bandsKey: '',
    lost: false,         // the browser has taken the context away
    losses: 0,
    restores: 0,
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

    // A program from two shader sources, its attributes bound to 0 (aPos), 1 (aUv), 2 (aColor).
    link: function(gl, vertexSource, fragmentSource) {
      var vs = CWDraw.compile(gl, gl.VERTEX_SHADER, vertexSource);
      var fs = CWDraw.compile(gl, gl.FRAGMENT_SHADER, fragmentSource);
      if (!vs || !fs) return null;
      var p = gl.createProgram();
      gl.attachShader(p, vs);
      gl.attachShader(p, fs);
      gl.bindAttribLocation(p, 0, 'aPos');
      gl.bindAttribLocation(p, 1, 'aUv');
      gl.bindAttribLocation(p, 2, 'aColor');
      gl.linkProgram(p);
      if (!gl.getProgramParameter(p, gl.LINK_STATUS)) {
        console.error('crosswell: program: ' + gl.getProgramInfoLog(p));
        return null;
      }
      return p;
    },

    use: function(which) {
      if (CWDraw.using === which) return;
      CWDraw.gl.useProgram(CWDraw.programs[which]);
      CWDraw.using = which;
    },

    setUpGl: function() {
      // No multisampling: the atlas's shapes carry their own smooth edges, and on a phone's
      // screen four samples a pixel cost more than everything else drawn.
      // The canvas keeps each frame, so that the next one redraws only what changed.
      var opts = {alpha: false, antialias: false, depth: false, stencil: false,
                  premultipliedAlpha: true, preserveDrawingBuffer: true};
      var gl = CWDraw.canvas.getContext('webgl2', opts);
      if (!gl) {
        gl = CWDraw.canvas.getContext('webgl', opts) ||
             CWDraw.canvas.getContext('experimental-webgl', opts);
        if (!gl || !gl.getExtension('OES_element_index_uint')) return false;
      }
      CWDraw.gl = gl;
      // Two programs over the same vertices: one multiplies the atlas texel by the vertex
      // colour, the other (for quads on the atlas's solid white) is the colour alone, which
      // spares a software GL a texture lookup for most of the pixels of a frame.
      var vertex = 'attribute vec2 aPos; attribute vec2 aUv; attribute vec4 aColor;\n' +
          'uniform vec2 uScale; varying vec2 vUv; varying vec4 vColor;\n' +
          'void main() {\n' +
          '  gl_Position = vec4(aPos.x * uScale.x - 1.0, 1.0 - aPos.y * uScale.y, 0.0, 1.0);\n' +
          '  vUv = aUv; vColor = vec4(aColor.rgb * aColor.a, aColor.a);\n' +
          '}\n';
      var textured = CWDraw.link(gl, vertex,
          'precision mediump float;\n' +
          'uniform sampler2D uTex; varying vec2 vUv; varying vec4 vColor;\n' +
          'void main() { gl_FragColor = texture2D(uTex, vUv) * vColor; }\n');
      var solid = CWDraw.link(gl, vertex,
          'precision mediump float;\n' +
          'varying vec2 vUv; varying vec4 vColor;\n' +
          'void main() { gl_FragColor = vColor; }\n');
      if (!textured || !solid) return false;
      CWDraw.programs = [textured, solid];
      CWDraw.scales = [gl.getUniformLocation(textured, 'uScale'),
                       gl.getUniformLocation(solid, 'uScale')];
      gl.useProgram(textured);
      gl.uniform1i(gl.getUniformLocation(textured, 'uTex'), 0);
      CWDraw.using = 0;
      // Both programs bind the attributes to the same places (CWDraw.link), so one set of
      // attribute pointers serves both.
      CWDraw.loc = {pos: 0, uv: 1, color: 2};
      gl.enableVertexAttribArray(0);
      gl.enableVertexAttribArray(1);
      gl.enableVertexAttribArray(2);
      CWDraw.vbo = gl.createBuffer();
      CWDraw.ibo = gl.createBuffer();
      CWDraw.textVbo = gl.createBuffer();
      CWDraw.textIbo = gl.createBuffer();
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, CWDraw.textIbo);
      gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint32Array([0, 1, 2, 0, 2, 3]), gl.STATIC_DRAW);
      CWDraw.bound = 0;
      gl.disable(gl.DEPTH_TEST);
      gl.disable(gl.CULL_FACE);
      gl.enable(gl.BLEND);
      gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      CWDraw.atlasTex = CWDraw.newTexture();
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, CWDraw.atlasSize[0], CWDraw.atlasSize[1], 0, gl.RGBA,
                    gl.UNSIGNED_BYTE, CWDraw.atlasPixels);
      CWDraw.texts.clear();
      return true;
    },

    newTexture: function() {
      var gl = CWDraw.gl;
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
      if (CWDraw.bound === which) return;
      var gl = CWDraw.gl;
      gl.bindBuffer(gl.ARRAY_BUFFER, which === 1 ? CWDraw.vbo : CWDraw.textVbo);
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, which === 1 ? CWDraw.ibo : CWDraw.textIbo);
      gl.vertexAttribPointer(CWDraw.loc.pos, 2, gl.FLOAT, false, 20, 0);
      gl.vertexAttribPointer(CWDraw.loc.uv, 2, gl.FLOAT, false, 20, 8);
      gl.vertexAttribPointer(CWDraw.loc.color, 4, gl.UNSIGNED_BYTE, true, 20, 16);
      CWDraw.bound = which;
    },

    // The picture of a text (or of its outline), white on clear, rasterised on first use.
    text: function(text, size, bold, outline) {
      var key = size + '|' + bold + '|' + outline + '|' + text;
      var e = CWDraw.texts.get(key);
      if (e) {
        e.last = CWDraw.frame;
        return e;
      }
      if (!CWDraw.scratch) CWDraw.scratch = document.createElement('canvas');
      var c = CWDraw.scratch, ctx = c.getContext('2d');
      var font = (bold ? 'bold ' : '') + size + 'px ' + CWDraw.fontFamily;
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
      var gl = CWDraw.gl;
      var tex = CWDraw.newTexture();
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, c);
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      e = {tex: tex, width: width, pad: pad, lineHeight: lineHeight, w: c.width, h: c.height,
           last: CWDraw.frame};
      CWDraw.texts.set(key, e);
      return e;
    },

    // Draws picture `e` with its text line starting at x0 (text space, raster pixels).
    blit: function(e, x0, color, extra, a, b, c, d, tx, ty) {
      var gl = CWDraw.gl, q = CWDraw.quad, w = CWDraw.quadWords;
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
      CWDraw.pointAt(2);
      CWDraw.use(0);
      gl.bufferData(gl.ARRAY_BUFFER, q, gl.STREAM_DRAW);
      gl.bindTexture(gl.TEXTURE_2D, e.tex);
      gl.drawElements(gl.TRIANGLES, 6, gl.UNSIGNED_INT, 0);
    },

    evict: function() {
      var now = CWDraw.frame;
      CWDraw.texts.forEach(function(e, key) {
        if (now - e.last >= CWDraw.evictAfter) {
          CWDraw.gl.deleteTexture(e.tex);
          CWDraw.texts.delete(key);
        }
      });
      while (CWDraw.texts.size > CWDraw.maxTexts) {
        var oldestKey = null, oldest = null;
        CWDraw.texts.forEach(function(e, key) {
          if (!oldest || e.last < oldest.last) { oldest = e; oldestKey = key; }
        });
        if (oldest.last === now) break;
        CWDraw.gl.deleteTexture(oldest.tex);
        CWDraw.texts.delete(oldestKey);
      }
    }
  },

  cw_gl_init__deps: ['$CWDraw'],
  cw_gl_init: function(rgba, width, height) {
    CWDraw.texts = new Map();
    CWDraw.canvas = Module['canvas'] || document.getElementById('canvas');
    if (!CWDraw.canvas) return 0;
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
    CWDraw.atlasPixels = px;
    CWDraw.atlasSize = [width, height];
    var buffer = new ArrayBuffer(80);
    CWDraw.quad = new Float32Array(buffer);
    CWDraw.quadWords = new Uint32Array(buffer);
    // The browser may take the GPU back at any time. Asking for the context back (the default
    // of the lost event is to keep it lost), the page draws nothing meanwhile, and the backend
    // holds the game; on restore everything is made again from the kept atlas pixels, and the
    // text pictures are rasterised anew as they are drawn.
    CWDraw.canvas.addEventListener('webglcontextlost', function(e) {
      e.preventDefault();
      CWDraw.gl = null;
      CWDraw.lost = true;
      ++CWDraw.losses;
    }, false);
    CWDraw.canvas.addEventListener('webglcontextrestored', function() {
      if (CWDraw.setUpGl()) {
        CWDraw.lost = false;
        ++CWDraw.restores;
      } else {
        CWDraw.gl = null;
        console.error('crosswell: the screen could not be set up again after the browser took it');
      }
    }, false);
    // For tests and the console: the drawing's state (frames: those actually drawn, which
    // stand still while nothing changes), and a way to have the next frame drawn whole.
    Module['crosswellDraw'] = function() {
      return {lost: CWDraw.lost, losses: CWDraw.losses, restores: CWDraw.restores,
              texts: CWDraw.texts.size, frames: CWDraw.frame};
    };
    Module['crosswellRedrawAll'] = function() { CWDraw.drawn = null; };
    return CWDraw.setUpGl() ? 1 : 0;
  },

  cw_gl_lost__deps: ['$CWDraw'],
  cw_gl_lost: function() { return CWDraw.lost ? 1 : 0; },

  cw_gl_begin__deps: ['$CWDraw'],
  cw_gl_begin: function(width, height, vertices, vertexBytes, indices, indexCount) {
    var gl = CWDraw.gl;
    if (!gl) return;
    ++CWDraw.frame;
    CWDraw.listSize = [Math.max(width, 1), Math.max(height, 1)];
    gl.viewport(0, 0, CWDraw.canvas.width, CWDraw.canvas.height);
    for (var i = 0; i < 2; ++i) {
      CWDraw.use(i);
      gl.uniform2f(CWDraw.scales[i], 2 / Math.max(width, 1), 2 / Math.max(height, 1));
    }
    CWDraw.bound = 0;
    CWDraw.pointAt(1);
    gl.bufferData(gl.ARRAY_BUFFER, HEAPU8.subarray(vertices, vertices + vertexBytes),
                  gl.STREAM_DRAW);
    var first = indices >> 2;
    gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, HEAPU32.subarray(first, first + indexCount),
                  gl.STREAM_DRAW);
  },

  cw_gl_intact__deps: ['$CWDraw'],
  cw_gl_intact: function() {
    var c = CWDraw.canvas;
    return CWDraw.gl && CWDraw.drawn && CWDraw.drawn[0] === c.width &&
           CWDraw.drawn[1] === c.height && CWDraw.drawn[2] === CWDraw.restores ? 1 : 0;
  },

  // The clip in canvas pixels, rows counted from the bottom as GL does: [x, y, w, h].
  cw_gl_clip__deps: ['$CWDraw'],
  cw_gl_clip: function(x0, y0, x1, y1) {
    var gl = CWDraw.gl;
    if (!gl) return;
    var c = CWDraw.canvas, sx = c.width / CWDraw.listSize[0], sy = c.height / CWDraw.listSize[1];
    var left = Math.max(0, Math.floor(x0 * sx)), right = Math.min(c.width, Math.ceil(x1 * sx));
    var top = Math.max(0, Math.floor(y0 * sy)), bottom = Math.min(c.height, Math.ceil(y1 * sy));
    CWDraw.clip = [left, c.height - bottom, Math.max(0, right - left), Math.max(0, bottom - top)];
    gl.enable(gl.SCISSOR_TEST);
    gl.scissor(CWDraw.clip[0], CWDraw.clip[1], CWDraw.clip[2], CWDraw.clip[3]);
  },

  cw_gl_fill__deps: ['$CWDraw'],
  cw_gl_fill: function(r, g, b) {
    var gl = CWDraw.gl;
    if (!gl) return;
    gl.clearColor(r, g, b, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
  },

  // The gradient as rows of equal bytes, each run of them one scissored clear: at a pixel
  // row's centre the quad's colour is top + (bottom - top) x (y + 0.5) / height per channel.
  cw_gl_background__deps: ['$CWDraw'],
  cw_gl_background: function(top, bottom) {
    var gl = CWDraw.gl;
    if (!gl) return;
    var h = CWDraw.canvas.height, w = CWDraw.canvas.width;
    var key = top + ',' + bottom + ',' + h;
    if (CWDraw.bandsKey !== key) {
      // Bands of [first row from the bottom, rows, r, g, b], made again only when the colours
      // or the height change.
      var t = [top & 255, (top >>> 8) & 255, (top >>> 16) & 255];
      var b = [bottom & 255, (bottom >>> 8) & 255, (bottom >>> 16) & 255];
      var at = function(y, c) { return Math.round(t[c] + (b[c] - t[c]) * (y + 0.5) / h); };
      var bands = [], start = 0, last = null;
      for (var y = 0; y <= h; ++y) {
        var rgb = y < h ? [at(y, 0), at(y, 1), at(y, 2)] : null;
        if (last && rgb && rgb[0] === last[0] && rgb[1] === last[1] && rgb[2] === last[2]) continue;
        if (last) bands.push([h - y, y - start, last[0] / 255, last[1] / 255, last[2] / 255]);
        start = y;
        last = rgb;
      }
      CWDraw.bands = bands;
      CWDraw.bandsKey = key;
    }
    // Each band within the clip.
    var clip = CWDraw.clip || [0, 0, w, h];
    for (var i = 0; i < CWDraw.bands.length; ++i) {
      var band = CWDraw.bands[i];
      var y0 = Math.max(band[0], clip[1]), y1 = Math.min(band[0] + band[1], clip[1] + clip[3]);
      if (y1 <= y0) continue;
      gl.scissor(clip[0], y0, clip[2], y1 - y0);
      gl.clearColor(band[2], band[3], band[4], 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
    }
    gl.scissor(clip[0], clip[1], clip[2], clip[3]);
  },

  cw_gl_triangles__deps: ['$CWDraw'],
  cw_gl_triangles: function(first, count, solid) {
    var gl = CWDraw.gl;
    if (!gl || count < 3) return;
    CWDraw.pointAt(1);
    CWDraw.use(solid ? 1 : 0);
    if (!solid) gl.bindTexture(gl.TEXTURE_2D, CWDraw.atlasTex);
    gl.drawElements(gl.TRIANGLES, count - count % 3, gl.UNSIGNED_INT, first * 4);
  },

  cw_gl_text__deps: ['$CWDraw'],
  cw_gl_text: function(text, length, size, bold, outline, color, outlineColor, align, extra, a, b,
                       c, d, tx, ty) {
    if (!CWDraw.gl || length <= 0) return;
    var s = UTF8ToString(text, length);
    var fill = CWDraw.text(s, size, bold, 0);
    var x0 = align === 0 ? 0 : align === 1 ? -fill.width / 2 : -fill.width;
    if (outline > 0) {
      var ring = CWDraw.text(s, size, bold, outline);
      CWDraw.blit(ring, x0, outlineColor, extra, a, b, c, d, tx, ty);
    }
    CWDraw.blit(fill, x0, color, extra, a, b, c, d, tx, ty);
  },

  cw_gl_end__deps: ['$CWDraw', 'cw_page_first_frame'],
  cw_gl_end: function() {
    var gl = CWDraw.gl;
    if (!gl) return;
    gl.disable(gl.SCISSOR_TEST);
    CWDraw.clip = null;
    CWDraw.drawn = [CWDraw.canvas.width, CWDraw.canvas.height, CWDraw.restores];
    CWDraw.evict();
    if (!CWDraw.firstFrameDone) {
      CWDraw.firstFrameDone = true;
      _cw_page_first_frame();
    }
  },

  cw_gl_cached_texts__deps: ['$CWDraw'],
  cw_gl_cached_texts: function() { return CWDraw.texts.size; },

  cw_page_first_frame: function() {
    if (Module['onFirstFrame']) Module['onFirstFrame']();
  }
};

mergeInto(LibraryManager.library, CrosswellDraw);
