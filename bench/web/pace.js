#!/usr/bin/env node
// The page's pace and weight on a phone (390 x 844 at 3 device pixels per CSS pixel), in
// Debian's headless Chromium (software WebGL): what the first visit moves, and the frame rate
// of a running game against an empty WebGL page of the same size in the same browser, in turns
// so that both see the same load on the machine. A measurement, not a test: it prints its
// figures (also kept in artifacts/web-pace.json). The size limit of the first load is a test
// (tests/web/perf.test.js).
//
//   bench/web/run.sh pace [--turns N] [--seconds S]
//
//   --turns N    turns of game, empty page, empty page with the game's context (default 5)
//   --seconds S  length of each turn's measure (default 2.5)
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {chromium} = require('playwright-core');
const ROOT = path.join(__dirname, '..', '..');
const {serve} = require(path.join(ROOT, 'scripts', 'serve.js'));
const {CHROMIUM_FLAGS, asRoot, findChromium, option} = require('./shared.js');

const TURNS = Number(option('--turns', 5));
const SPAN_MS = Number(option('--seconds', 2.5)) * 1000;
const SITE = path.join(ROOT, 'build', 'web', 'site');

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

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = (n) => Math.round(n / 102.4) / 10;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
  if (!fs.existsSync(path.join(SITE, 'index.html')))
    throw new Error(`no built page in ${SITE}: cmake --preset web && cmake --build --preset web`);
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'crosswell-site-'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'crosswell-bench-'));
  fs.cpSync(SITE, site, {recursive: true});
  fs.writeFileSync(path.join(site, 'empty.html'), EMPTY_PAGE);
  let moved = 0;
  const server = await serve(site, {port: 0, host: '127.0.0.1',
                                    onResponse: (r) => { moved += r.bytes; }});
  const url = `http://127.0.0.1:${server.address().port}/`;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(), headless: true, chromiumSandbox: !asRoot,
    args: CHROMIUM_FLAGS,
    viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
  try {
    const page = context.pages()[0] || await context.newPage();
    const state = () => page.evaluate(() => window.crosswell.state());
    const until = async (predicate) => {
      const end = Date.now() + 30000;
      while (Date.now() < end) {
        if (await page.evaluate(predicate).catch(() => false)) return;
        await sleep(50);
      }
      throw new Error(`timed out: ${predicate}`);
    };
    // Into a running game: Play, the local store's sheet, past the instructions.
    const play = async () => {
      await page.goto(url);
      await until(() => window.crosswell && window.crosswell.firstFrameMs !== null);
      for (const name of ['Start', 'StoreSignIn', 'Read']) {
        await until(new Function(`return !!window.crosswell.button(${JSON.stringify(name)}) ||
                                   window.crosswell.state().timeScale === 1`));
        await sleep(500);
        const r = await page.evaluate((n) => window.crosswell.button(n), name);
        if (r) await page.touchscreen.tap(r.x, r.y);
      }
      await until(() => {
        const s = window.crosswell.state();
        return s.scene === 1 && s.timeScale === 1 && s.piece;
      });
    };
    const rate = async (read) => {
      await sleep(400);
      const a = await read(), t0 = Date.now();
      await sleep(SPAN_MS);
      return Math.round((await read() - a) * 10000 / (Date.now() - t0)) / 10;
    };
    moved = 0;
    await play();
    const firstVisitKB = kb(moved);
    const turns = {game: [], empty: [], same: []};
    for (let turn = 0; turn < TURNS; ++turn) {
      if (turn > 0) await play();
      turns.game.push(await rate(async () => (await state()).frame));
      for (const [key, query] of [['empty', '?default'], ['same', '?game']]) {
        await page.goto(`${url}empty.html${query}`);
        turns[key].push(await rate(() => page.evaluate(() => window.frames)));
      }
    }
    // Each turn's ratio, and their median: the machine's load changes between turns, not within.
    const ratio = (key) => median(turns.game.map((g, i) => g / turns[key][i]));
    const figures = {
      firstVisitKB, gameFps: median(turns.game), emptyFps: median(turns.empty),
      sameFps: median(turns.same), ratioPercent: Math.round(ratio('empty') * 1000) / 10,
      sameRatioPercent: Math.round(ratio('same') * 1000) / 10, turns};
    console.log(`The page's pace, 390 x 844 at 3x, headless Chromium (software WebGL):`);
    console.log(`  moved by the first visit: ${figures.firstVisitKB} KB`);
    console.log(`  frame rate (medians of ${TURNS} turns): the game ${figures.gameFps} frames/s, ` +
                `an empty WebGL page ${figures.emptyFps} (the game reaches ${figures.ratioPercent} % ` +
                `of it), an empty page with the game's context options ${figures.sameFps} ` +
                `(${figures.sameRatioPercent} %)`);
    fs.mkdirSync(path.join(ROOT, 'artifacts'), {recursive: true});
    fs.writeFileSync(path.join(ROOT, 'artifacts', 'web-pace.json'), JSON.stringify(figures, null, 2));
  } finally {
    await context.close();
    server.close();
    fs.rmSync(site, {recursive: true, force: true});
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
