#!/usr/bin/env node
// Draws Crosswell's app icons: the cross of four wells round the hub, a few settled blocks and a
// falling piece in the game's palette on its navy background, rendered here with 4 x 4
// supersampling and written as PNG files. Nothing is downloaded or traced; the same icons come
// out of every run. scripts/web_site.js calls it for the web page's manifest.
//   node tools/gen_icons/gen_icons.js OUTPUT_DIR     writes the files listed in ICONS
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

// The palette (docs/look): background gradient, pieces, hub.
const NAVY_TOP = [0x1b, 0x24, 0x40], NAVY_BOTTOM = [0x0e, 0x15, 0x26];
const YELLOW = [0xf0, 0xe4, 0x42], SKY = [0x56, 0xb4, 0xe9], ORANGE = [0xe6, 0x9f, 0x00];
const GREEN = [0x00, 0x9e, 0x73], PURPLE = [0xcc, 0x79, 0xa7], VERMILLION = [0xd5, 0x5e, 0x00];
const BLUE = [0x00, 0x72, 0xb2];

// Every icon the page uses: `maskable` icons fill their square and keep the picture inside the
// middle 80 % circle that launchers may cut out; the others are a rounded tile on clear.
const ICONS = [
  {file: 'icon-32.png', size: 32, maskable: false},
  {file: 'icon-180.png', size: 180, maskable: true},  // apple-touch-icon: iOS rounds it itself
  {file: 'icon-192.png', size: 192, maskable: false},
  {file: 'icon-512.png', size: 512, maskable: false},
  {file: 'icon-maskable-512.png', size: 512, maskable: true},
];

// ---- Shapes, in the icon's unit square (x right, y down, 0 to 1) ----

// Signed distance to a rounded rectangle centred at (cx, cy) with half sizes (hw, hh).
function roundedRect(cx, cy, hw, hh, r) {
  return (x, y) => {
    const qx = Math.abs(x - cx) - hw + r, qy = Math.abs(y - cy) - hh + r;
    const ox = Math.max(qx, 0), oy = Math.max(qy, 0);
    return Math.hypot(ox, oy) + Math.min(Math.max(qx, qy), 0) - r;
  };
}

function mix(a, b, t) {
  return [0, 1, 2].map((i) => a[i] + (b[i] - a[i]) * t);
}

// The picture as layers painted in order: {inside(x, y) -> bool, color(x, y) -> [r, g, b],
// alpha, box: [x0, y0, x1, y1]}.
function layers(maskable) {
  const out = [];
  const tile = maskable ? roundedRect(0.5, 0.5, 0.5, 0.5, 0) : roundedRect(0.5, 0.5, 0.47, 0.47, 0.2);
  const gradient = (x, y) => mix(NAVY_TOP, NAVY_BOTTOM, y);
  out.push({inside: (x, y) => tile(x, y) <= 0, color: gradient, alpha: 1, box: [0, 0, 1, 1]});

  // The cross spans 13 cells: the 5-cell hub and four arms of 4 cells. Maskable icons keep it
  // inside the safe circle (its corners reach 0.4 from the centre).
  const span = maskable ? 0.62 : 0.8;
  const cell = span / 13;
  const at = (cx, cy) => [0.5 + cx * cell, 0.5 + cy * cell];  // cell units from the centre

  // The wells: faint columns, the active one (up) a little brighter.
  const well = (cx, cy, hw, hh, a) => {
    const [x, y] = at(cx, cy);
    const d = roundedRect(x, y, hw * cell, hh * cell, 0.35 * cell);
    out.push({inside: (px, py) => d(px, py) <= 0, color: () => [255, 255, 255], alpha: a,
              box: [x - hw * cell, y - hh * cell, x + hw * cell, y + hh * cell]});
  };
  well(0, -4.5, 2.5, 2.0, 0.16);  // up: the active well
  well(0, 4.5, 2.5, 2.0, 0.07);
  well(-4.5, 0, 2.0, 2.5, 0.07);
  well(4.5, 0, 2.0, 2.5, 0.07);

  // A block: a rounded square with a light top edge and a darker bottom edge.
  const block = (cx, cy, color) => {
    const [x, y] = at(cx, cy);
    const h = 0.44 * cell;
    const d = roundedRect(x, y, h, h, 0.16 * cell);
    const shade = (px, py) => {
      const t = (py - (y - h)) / (2 * h);
      if (t < 0.2) return mix(color, [255, 255, 255], 0.3);
      if (t > 0.82) return mix(color, [0, 0, 0], 0.22);
      return color;
    };
    out.push({inside: (px, py) => d(px, py) <= 0, color: shade, alpha: 1,
              box: [x - h, y - h, x + h, y + h]});
  };
  // Settled rows at the floor of each well (next to the hub), and the falling T piece.
  [[-2, YELLOW], [-1, SKY], [1, ORANGE], [2, GREEN]].forEach(([c, col]) => block(c, -3, col));
  [[-2, BLUE], [-1, VERMILLION], [0, YELLOW]].forEach(([c, col]) => block(c, -4, col));
  [[-2, GREEN], [0, PURPLE], [1, SKY], [2, ORANGE]].forEach(([c, col]) => block(c, 3, col));
  [[-2, VERMILLION], [1, BLUE]].forEach(([r, col]) => block(-3, r, col));
  [[-1, YELLOW], [0, GREEN], [2, PURPLE]].forEach(([r, col]) => block(3, r, col));
  block(0, -6, PURPLE);
  block(1, -6, PURPLE);
  block(-1, -6, PURPLE);
  block(0, -5, PURPLE);  // the T's stem, under its bar

  // The hub: a rounded square with a light rim.
  const [hx, hy] = at(0, 0);
  const hub = roundedRect(hx, hy, 2.35 * cell, 2.35 * cell, 0.7 * cell);
  const rim = roundedRect(hx, hy, 1.85 * cell, 1.85 * cell, 0.5 * cell);
  out.push({inside: (x, y) => hub(x, y) <= 0,
            color: (x, y) => mix(mix(SKY, [255, 255, 255], 0.15), SKY, (y - hy) / (4.7 * cell) + 0.5),
            alpha: 1, box: [hx - 2.35 * cell, hy - 2.35 * cell, hx + 2.35 * cell, hy + 2.35 * cell]});
  out.push({inside: (x, y) => rim(x, y) <= 0, color: () => mix(SKY, NAVY_BOTTOM, 0.35), alpha: 1,
            box: [hx - 1.85 * cell, hy - 1.85 * cell, hx + 1.85 * cell, hy + 1.85 * cell]});
  return out;
}

// Renders the icon at `size` pixels square: RGBA, straight alpha.
function drawIcon(size, maskable) {
  const n = 4;  // samples per pixel along each axis
  const acc = new Float64Array(size * size * 4);  // premultiplied colour and alpha
  for (const layer of layers(maskable)) {
    const x0 = Math.max(0, Math.floor(layer.box[0] * size) - 1);
    const y0 = Math.max(0, Math.floor(layer.box[1] * size) - 1);
    const x1 = Math.min(size, Math.ceil(layer.box[2] * size) + 1);
    const y1 = Math.min(size, Math.ceil(layer.box[3] * size) + 1);
    for (let py = y0; py < y1; ++py)
      for (let px = x0; px < x1; ++px) {
        let covered = 0;
        const sum = [0, 0, 0];
        for (let sy = 0; sy < n; ++sy)
          for (let sx = 0; sx < n; ++sx) {
            const x = (px + (sx + 0.5) / n) / size, y = (py + (sy + 0.5) / n) / size;
            if (!layer.inside(x, y)) continue;
            const c = layer.color(x, y);
            sum[0] += c[0];
            sum[1] += c[1];
            sum[2] += c[2];
            ++covered;
          }
        if (!covered) continue;
        const a = layer.alpha * covered / (n * n);
        const i = (py * size + px) * 4;
        for (let k = 0; k < 3; ++k) acc[i + k] = (sum[k] / covered) * a + acc[i + k] * (1 - a);
        acc[i + 3] = a + acc[i + 3] * (1 - a);
      }
  }
  const rgba = Buffer.alloc(size * size * 4);
  for (let i = 0; i < size * size; ++i) {
    const a = acc[i * 4 + 3];
    for (let k = 0; k < 3; ++k)
      rgba[i * 4 + k] = a > 0 ? Math.round(Math.min(255, acc[i * 4 + k] / a)) : 0;
    rgba[i * 4 + 3] = Math.round(a * 255);
  }
  return rgba;
}

// ---- PNG ----

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// An 8-bit RGBA PNG of width x height pixels.
function encodePng(width, height, rgba) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;   // bit depth
  ihdr[9] = 6;   // RGBA
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; ++y) {
    rows[y * (width * 4 + 1)] = 0;  // no filter
    rgba.copy(rows, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(rows, {level: 9})), chunk('IEND', Buffer.alloc(0))]);
}

// Writes every icon into `dir`; returns their names, sizes and purposes for the manifest.
function writeIcons(dir) {
  fs.mkdirSync(dir, {recursive: true});
  return ICONS.map((icon) => {
    fs.writeFileSync(path.join(dir, icon.file),
                     encodePng(icon.size, icon.size, drawIcon(icon.size, icon.maskable)));
    return icon;
  });
}

module.exports = {ICONS, drawIcon, encodePng, writeIcons};

if (require.main === module) {
  if (process.argv.length !== 3) {
    console.error('usage: gen_icons.js OUTPUT_DIR');
    process.exit(2);
  }
  for (const icon of writeIcons(process.argv[2]))
    console.log(`${icon.file} ${icon.size}x${icon.size}${icon.maskable ? ' maskable' : ''}`);
}
