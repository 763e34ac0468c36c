// The page's weight and pace, on a phone (390 x 844 at 3 device pixels per CSS pixel): the
// first load, sounds included, under 400 KB gzipped (a size, so asserted); and the frame rate
// of a running game against an empty WebGL page of the same size in the same browser, in turns
// so that both see the same load on the machine (a speed, so only reported; the figures go to
// artifacts/web-performance.json).
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const {after, before, test} = require('node:test');

const {SITE, figureBook, openSession, serveSite, sleep, steerable} = require('./support.js');

// An empty WebGL page: a canvas filling the window at its size x devicePixelRatio, cleared on
// every animation frame and nothing else. `?default` asks for WebGL's default context (what
// an empty page gets), `?game` for the game's own context options (web_draw.js).
const EMPTY_PAGE = `<!doctype html><html><head><meta name="viewport"
content="width=device-width, initial-scale=1, viewport-fit=cover"><style>html, body {margin: 0;
height: 100%; overflow: hidden; background: #0E1526} canvas {position: fixed; left: 0; top: 0;
width: 100%; height: 100%}</style></head><body><canvas id="c"></canvas><script>
const c = document.getElementById('c');
const game = {alpha: false, antialias: false, depth: false, stencil: false,
              premultipliedAlpha: true, preserveDrawingBuffer: true};
const gl = c.getContext('webgl2', location.search === '?game' ? game : undefined);
window.frames = 0;
function frame() {
  const w = Math.round(c.clientWidth * devicePixelRatio);
  const h = Math.round(c.clientHeight * devicePixelRatio);
  if (c.width !== w || c.height !== h) {
    c.width = w;
    c.height = h;
  }
  gl.viewport(0, 0, w, h);
  gl.clearColor(0.055, 0.082, 0.149, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  ++window.frames;
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>`;

const SPAN_MS = 2500;  // each turn
const TURNS = 5;

let site, server, phone;
const book = figureBook('performance');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = (n) => Math.round(n / 102.4) / 10;

before(async () => {
  site = fs.mkdtempSync(path.join(os.tmpdir(), 'crosswell-site-'));
  fs.cpSync(SITE, site, {recursive: true});
  fs.writeFileSync(path.join(site, 'empty.html'), EMPTY_PAGE);
  server = await serveSite(site);
  phone = await openSession({device: '390x844', server});
});

after(async () => {
  if (phone) await phone.close();
  if (server) await server.close();
  if (site) fs.rmSync(site, {recursive: true, force: true});
  const f = book.figures;
  book.write([
    `first load, gzipped: ${f.firstLoadGzipKB} KB (${f.files})`,
    `moved by the first visit (measured): ${f.firstVisitKB} KB`,
    `frame rate, 390 x 844 at 3x (medians of ${TURNS} turns): the game ${f.gameFps} frames/s, ` +
        `an empty WebGL page ${f.emptyFps} (the game reaches ${f.ratioPercent} % of it), ` +
        `an empty page with the game's context options ${f.sameFps} (${f.sameRatioPercent} %)`,
  ]);
});

test('the first load, sounds included, is under 400 KB gzipped', () => {
  const list = fs.readFileSync(path.join(SITE, 'sw.js'), 'utf8').match(/const FILES = (\{[\s\S]*?\});/);
  const files = Object.keys(JSON.parse(list[1]));
  const sizes = files.map((f) => [f, zlib.gzipSync(fs.readFileSync(path.join(SITE, f)),
                                                   {level: 9}).length]);
  const total = sizes.reduce((n, [, size]) => n + size, 0) +
                zlib.gzipSync(fs.readFileSync(path.join(SITE, 'sw.js')), {level: 9}).length;
  book.figures.firstLoadGzipKB = kb(total);
  book.figures.files = sizes.map(([f, n]) => `${f} ${kb(n)}`).join(', ');
  assert.ok(!files.some((f) => f.endsWith('.data') || f.endsWith('.wav')),
            'no sound files: the page makes them');
  assert.ok(total < 400 * 1024, `the first load is ${kb(total)} KB gzipped`);
});

test('the game runs at the pace of an empty WebGL page (reported)', async () => {
  server.traffic.reset();
  await phone.open();
  book.figures.firstVisitKB = kb(server.traffic.moved());
  const rate = async (read) => {
    await sleep(400);
    const a = await read(), t0 = Date.now();
    await sleep(SPAN_MS);
    return Math.round((await read() - a) * 10000 / (Date.now() - t0)) / 10;
  };
  const turns = {game: [], empty: [], same: []};
  for (let turn = 0; turn < TURNS; ++turn) {
    if (turn > 0) await phone.open();
    await phone.play({playing: true});
    await phone.waitForState('a running game', steerable);
    turns.game.push(await rate(async () => (await phone.state()).frame));
    for (const [key, query] of [['empty', '?default'], ['same', '?game']]) {
      await phone.page.goto(`${server.url}empty.html${query}`);
      turns[key].push(await rate(() => phone.evaluate('window.frames')));
    }
  }
  // Each turn's ratio, and their median: the machine's load changes between turns, not within.
  const ratio = (key) => median(turns.game.map((g, i) => g / turns[key][i]));
  Object.assign(book.figures, {
    gameFps: median(turns.game), emptyFps: median(turns.empty), sameFps: median(turns.same),
    ratioPercent: Math.round(ratio('empty') * 1000) / 10,
    sameRatioPercent: Math.round(ratio('same') * 1000) / 10, turns});
  assert.ok(turns.game.every((g) => g > 0) && turns.empty.every((e) => e > 0));
});
