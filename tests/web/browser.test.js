// Browser tests of the web page: Debian's Chromium (found on PATH) driven by playwright-core in
// a phone context, against the built site (build/web/site) served on 127.0.0.1. The game's state
// is read through the page's debug hook (window.crosswell, docs/web.md); taps and swipes are
// real touch events. Figures (page size, time to the first frame, frame rate) are printed and
// kept in artifacts/web-figures.json, never asserted.
// Run: node tests/web/browser.test.js (./test does, after building the web preset).
'use strict';

const assert = require('node:assert/strict');
const {after, before, test} = require('node:test');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const {chromium} = require('playwright-core');
const {serve} = require('../../scripts/serve.js');
const {decodePng} = require('./png.js');

const ROOT = path.join(__dirname, '..', '..');
const SITE = process.env.CW_WEB_SITE || path.join(ROOT, 'build', 'web', 'site');
const ARTIFACTS = path.join(ROOT, 'artifacts');
const PHONE = {viewport: {width: 390, height: 844}, deviceScaleFactor: 2, isMobile: true,
               hasTouch: true};
const WAIT_MS = 15000;  // longest wait for a state; a wait never passes by running out

let server, context, page, cdp, userDataDir, url;
const figures = {};
const pageErrors = [];

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
  } catch (e) {
    throw new Error('chromium is not on PATH (scripts/deps.sh web installs it)');
  }
}

const gameLog = [];  // the game's diagnostic log lines, as the debug hook hands them out
async function state() {
  const s = await page.evaluate(() => window.crosswell.state());
  if (s && s.log) gameLog.push(...s.log);
  return s;
}

// Polls the game's state until `predicate` holds; fails with the last state otherwise.
async function waitForState(what, predicate) {
  const end = Date.now() + WAIT_MS;
  let last = null;
  while (Date.now() < end) {
    last = await state();
    if (last && predicate(last)) return last;
    await page.waitForTimeout(50);
  }
  const {log, ...shown} = last || {};
  assert.fail(`timed out waiting for ${what}; last state: ${JSON.stringify(shown)}`);
}

async function button(name) {
  let rect = null;
  const end = Date.now() + WAIT_MS;
  while (Date.now() < end && !rect) {
    rect = await page.evaluate((n) => window.crosswell.button(n), name);
    if (!rect) await page.waitForTimeout(50);
  }
  assert.ok(rect, `the button ${name} is never shown`);
  return rect;
}

async function tapButton(name) {
  const rect = await button(name);
  // Panels pop in with a scale animation: let it settle so the rectangle is where it stays.
  await page.waitForTimeout(400);
  const settled = await button(name);
  await page.touchscreen.tap(settled.x, settled.y);
  return rect;
}

// A swipe as a finger makes it: down, `steps` moves over `ms` milliseconds, up (CSS pixels).
async function swipe(x0, y0, x1, y1, {steps = 8, ms = 400} = {}) {
  const point = (x, y) => [{x, y, id: 1, radiusX: 4, radiusY: 4, force: 1}];
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: point(x0, y0)});
  for (let i = 1; i <= steps; ++i) {
    await page.waitForTimeout(ms / steps);
    const t = i / steps;
    await cdp.send('Input.dispatchTouchEvent',
                   {type: 'touchMove', touchPoints: point(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t)});
  }
  await page.waitForTimeout(50);
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
}

const columns = (cells) => cells.map((c) => c[0]);

// A falling piece that the game lets the player steer (not paused, not mid-turn, not dropping).
const steerable = (s) => s.scene === 1 && s.piece && !s.game.gamePause && s.timeScale === 1 &&
                         !s.spawner.isSpinning && s.piece.speed < 40;

// Takes a screenshot into artifacts/ and returns its pixels.
async function screenshot(name) {
  fs.mkdirSync(ARTIFACTS, {recursive: true});
  return decodePng(await page.screenshot({path: path.join(ARTIFACTS, name)}));
}

const near = (rgb, want, tolerance = 24) => rgb.every((v, i) => Math.abs(v - want[i]) <= tolerance);

async function openPage() {
  const startedAt = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => window.crosswell && window.crosswell.firstFrameMs !== null,
                             null, {timeout: 30000});
  return Date.now() - startedAt;
}

// Start scene to game scene: Play, then the local store's sheet when it asks (a player who
// signed in before goes straight on).
async function play() {
  await waitForState('the start scene', (s) => s.scene === 0);
  await tapButton('Start');
  const end = Date.now() + WAIT_MS;
  while (Date.now() < end) {
    if ((await state()).scene === 1) break;
    if (await page.evaluate(() => window.crosswell.button('StoreSignIn'))) {
      await tapButton('StoreSignIn');
      break;
    }
    await page.waitForTimeout(50);
  }
  return waitForState('the game scene', (s) => s.scene === 1 && s.panels);
}

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, 'index.html')),
            `no built page in ${SITE}: cmake --preset web && cmake --build --preset web`);
  server = await serve(SITE, {port: 0, host: '127.0.0.1'});
  url = `http://127.0.0.1:${server.address().port}/`;
  userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'crosswell-chromium-'));
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: !root,  // Chromium will not start sandboxed as root
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync']
              .concat(root ? ['--no-sandbox'] : []),
    ...PHONE,
  });
  page = context.pages()[0] || await context.newPage();
  page.on('pageerror', (e) => pageErrors.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') pageErrors.push(m.text());
  });
  cdp = await context.newCDPSession(page);
});

after(async () => {
  if (context) await context.close();
  if (server) server.close();
  if (userDataDir) fs.rmSync(userDataDir, {recursive: true, force: true});
  const gz = (f) => zlib.gzipSync(fs.readFileSync(path.join(SITE, f)), {level: 9}).length;
  const kb = (n) => Math.round(n / 102.4) / 10;
  const wasm = gz('index.wasm'), js = gz('index.js');
  const sizes = figures.sizes = {
    wasmGzipKB: kb(wasm), jsGzipKB: kb(js), codeGzipKB: kb(wasm + js),
    dataKB: kb(fs.statSync(path.join(SITE, 'index.data')).size), dataGzipKB: kb(gz('index.data'))};
  console.log('\nWeb page figures (reported, not asserted):');
  console.log(`  index.wasm + index.js gzipped: ${sizes.codeGzipKB} KB ` +
              `(wasm ${sizes.wasmGzipKB} KB, js ${sizes.jsGzipKB} KB)`);
  console.log(`  index.data (sounds): ${sizes.dataKB} KB, ${sizes.dataGzipKB} KB gzipped`);
  console.log(`  load to first frame: ${figures.firstFrameMs} ms (page clock), ` +
              `${figures.openMs} ms (test clock)`);
  console.log(`  frame rate in headless Chromium (software WebGL): ${figures.fps} frames/s`);
  fs.mkdirSync(ARTIFACTS, {recursive: true});
  fs.writeFileSync(path.join(ARTIFACTS, 'web-figures.json'), JSON.stringify(figures, null, 2));
});

test('the start scene draws on a sharp full-window canvas', async () => {
  figures.openMs = await openPage();
  figures.firstFrameMs = Math.round(await page.evaluate(() => window.crosswell.firstFrameMs));
  const s = await waitForState('the start scene', (x) => x.scene === 0);
  assert.deepEqual(s.screen, {width: 780, height: 1688, pixelRatio: 2},
                   'the canvas has the window\'s size x devicePixelRatio');
  assert.equal(await page.evaluate(() => document.scrollingElement.scrollHeight), 844,
               'nothing scrolls');
  // What the player sees: the theme's background at the bottom, the Play button in the accent
  // colour with its label drawn on it.
  const shot = await screenshot('web-start.png');
  assert.equal(shot.width, 780, 'the screenshot has device pixels');
  assert.ok(near(shot.pixel(390, 1680), [0x0e, 0x15, 0x26]), `background ${shot.pixel(390, 1680)}`);
  const play = await button('Start');
  const px = (x, y) => shot.pixel(Math.round(x * 2), Math.round(y * 2));
  const edge = px(play.x - play.width * 0.4, play.y);
  assert.ok(near(edge, [0x56, 0xb4, 0xe9]), `the button's colour ${edge}`);
  let label = 0;
  for (let dx = -0.25; dx <= 0.25; dx += 0.01)
    for (let dy = -0.2; dy <= 0.2; dy += 0.05)
      if (px(play.x + dx * play.width, play.y + dy * play.height)[2] < 150) ++label;
  assert.ok(label > 20, `the label "Play" is drawn on the button (${label} dark samples)`);
});

test('Play signs in on the store sheet and the game scene loads', async () => {
  const start = await state();
  assert.equal(start.account.state, 'loggedOut');
  await tapButton('Start');
  await button('StoreSignIn');  // the local store's sheet
  await tapButton('StoreSignIn');
  // Level 1 opens with the instructions, the game held until they are read.
  const s = await waitForState('the game scene with its instructions',
                               (x) => x.scene === 1 && x.panels && x.panels.instructions);
  assert.equal(s.progress.levelNum, 1);
  assert.equal(s.timeScale, 0);
  await tapButton('Read');
  await waitForState('the game to run', (x) => !x.panels.instructions && x.timeScale === 1);
});

// Headless Chromium lets sound start without a gesture whatever its autoplay policy, so the
// resume on the first touch that phones need is not seen here; the sound must run all the same.
test('the sound runs and the music plays', async () => {
  await page.waitForFunction(() => window.crosswell.audio() === 'running', null,
                             {timeout: WAIT_MS});
  const s = await state();
  assert.equal(s.audio.music.clip, 'Music/BGM2');
  assert.equal(s.audio.music.playing, true);
});

test('a tap turns the hub to the next well', async () => {
  const before = await waitForState('a piece to steer', (s) => steerable(s) &&
                                    s.spawner.plane === 4);
  assert.equal(before.spawner.plane, 4);
  await page.touchscreen.tap(195, 300);
  await waitForState('the hub to turn to plane 3', (s) => s.spawner.plane === 3);
});

test('a sideways swipe moves the piece one column', async () => {
  const s0 = await waitForState('a piece to steer', steerable);
  const from = columns(s0.piece.cells);
  // Towards the side with room: one column for every thirteenth of the width, so 1.5
  // thirteenths moves it once.
  const step = Math.max(...from) < 4 ? 1 : -1;
  const dx = step * 1.5 * 390 / 13;
  await swipe(195 - dx / 2, 250, 195 + dx / 2, 250);
  const s1 = await waitForState('the piece to move', (s) => s.piece &&
                                s.piece.template === s0.piece.template &&
                                columns(s.piece.cells).join() !== from.join());
  assert.deepEqual(columns(s1.piece.cells), from.map((x) => x + step));
  await screenshot('web-game.png');
});

test('a downward swipe drops the piece', async () => {
  await waitForState('a piece to steer', steerable);
  await swipe(195, 200, 195, 200 + 2 * 844 / 13, {steps: 6, ms: 150});
  const s = await waitForState('the drop', (x) => x.piece && x.piece.speed === 40);
  assert.equal(s.piece.trails, true, 'the dropping blocks leave trails');
});

test('frame rate while a game runs (reported)', async () => {
  const a = await state();
  const t0 = Date.now();
  await page.waitForTimeout(2000);
  const b = await state();
  figures.fps = Math.round((b.frame - a.frame) * 10000 / (Date.now() - t0)) / 10;
  assert.ok(b.frame > a.frame, 'frames go on');
});

test('the pause button pauses the game', async () => {
  await tapButton('Pause');
  const s = await waitForState('the pause panel', (x) => x.panels.pause);
  assert.equal(s.timeScale, 0);
  assert.equal(s.game.gamePause, true);
});

test('hiding the page pauses a running game', async () => {
  await tapButton('Resume');
  await waitForState('the game to run', (s) => !s.panels.pause && s.timeScale === 1);
  const hide = () => page.evaluate(() => {
    Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
    Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await hide();
  const s = await waitForState('the pause on hiding', (x) => x.panels.pause);
  assert.equal(s.timeScale, 0);
  await page.evaluate(() => {
    delete document.hidden;
    delete document.visibilityState;
    document.dispatchEvent(new Event('visibilitychange'));
  });
});

test('a reload keeps the level and the mute setting', async () => {
  await waitForState('the pause panel', (s) => s.panels.pause);
  await tapButton('Settings');
  await waitForState('the settings panel', (s) => s.panels.settings);
  await tapButton('Mute');
  const muted = await waitForState('the sound to go off', (s) => s.progress.volume === 0);
  const level = muted.progress.levelNum;
  // The save goes to the browser's storage asynchronously: wait until it is written.
  await page.waitForFunction(() => {
    const st = window.crosswell.storage();
    return st && st.writes > 0 && !st.pending;
  }, null, {timeout: WAIT_MS});

  await openPage();
  const s = await play();
  assert.equal(s.progress.volume, 0, 'still muted after the reload');
  assert.equal(s.progress.levelNum, level, 'the saved level');
  assert.equal(s.audio.music.volume, 0, 'the music plays muted');
});

test('a mouse click presses buttons, as in a desktop browser', async () => {
  await waitForState('the instructions', (s) => s.panels.instructions);
  await page.waitForTimeout(1000);  // mouse events right after a touch are that touch's own
  const read = await button('Read');
  await page.mouse.click(read.x, read.y);
  await waitForState('the game to run', (s) => !s.panels.instructions && s.timeScale === 1);
});

test('Escape pauses and resumes', async () => {
  await page.keyboard.press('Escape');
  await waitForState('the pause panel', (s) => s.panels.pause && s.timeScale === 0);
  await page.waitForTimeout(500);
  await page.keyboard.press('Escape');
  await waitForState('the game to run again', (s) => !s.panels.pause && s.timeScale === 1);
});

test('the page reported no errors, and every save was written', () => {
  assert.deepEqual(pageErrors, []);
  assert.deepEqual(gameLog.filter((line) => /not saved|cannot|unreadable/.test(line)), []);
});
