// What the browser tests share: the built site served on 127.0.0.1, Debian's Chromium (found on
// PATH, or $CHROMIUM) driven by playwright-core with flags that keep it off the network and a
// fresh profile, the phone and tablet devices the page must serve, the page's debug hook
// (window.crosswell, docs/web.md), real touches through CDP, and figures kept in artifacts/.
// Each test file opens sessions of its own; none depends on another file or on their order.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const {chromium} = require('playwright-core');
const {serve} = require('../../scripts/serve.js');
const {PNG} = require('pngjs');

const ROOT = path.join(__dirname, '..', '..');
const SITE = process.env.CW_WEB_SITE || path.join(ROOT, 'build', 'web', 'site');
const ARTIFACTS = path.join(ROOT, 'artifacts');
const WAIT_MS = 15000;  // longest wait for a state; a wait never passes by running out

// The screens the page must serve: phones from small to large, a tablet, and a phone held
// sideways. Each test that runs on "every size" runs on each of these.
const DEVICES = {
  '390x844': {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true,
              hasTouch: true},
  '360x640': {viewport: {width: 360, height: 640}, deviceScaleFactor: 2, isMobile: true,
              hasTouch: true},
  '320x568': {viewport: {width: 320, height: 568}, deviceScaleFactor: 2, isMobile: true,
              hasTouch: true},
  '768x1024': {viewport: {width: 768, height: 1024}, deviceScaleFactor: 2, isMobile: true,
               hasTouch: true},
  '844x390': {viewport: {width: 844, height: 390}, deviceScaleFactor: 3, isMobile: true,
              hasTouch: true},
};
const PORTRAIT = ['390x844', '360x640', '320x568', '768x1024'];
const SIDEWAYS = '844x390';
const MIN_TARGET = 44;  // CSS pixels, both ways: the smallest touch target a finger can hit

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
  } catch (e) {
    throw new Error('chromium is not on PATH (scripts/deps.sh web installs it)');
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The console messages that are a fault of the page: errors, and the browser's complaints about
// cancelling what cannot be cancelled, vibrating before a touch or starting sound before one.
// (The software GL driver's performance notes about screenshots are the test's own doing.)
function isPageFault(message) {
  if (message.type === 'error') return true;
  return new RegExp('Ignored attempt to cancel|Blocked call to navigator\\.vibrate|' +
                    'AudioContext was not allowed to start|\\[Intervention\\]').test(message.text);
}

// A PNG file's pixels (pngjs reads every kind, always as RGBA): width, height, data (RGBA
// bytes, row by row), pixel(x, y) as [r, g, b] and alpha(x, y); coordinates are rounded down.
function readPng(buffer) {
  const png = PNG.sync.read(buffer);
  const at = (x, y) => (Math.floor(y) * png.width + Math.floor(x)) * 4;
  return {width: png.width, height: png.height, data: png.data,
          pixel: (x, y) => Array.from(png.data.subarray(at(x, y), at(x, y) + 3)),
          alpha: (x, y) => png.data[at(x, y) + 3]};
}

// Serves a site folder on 127.0.0.1 and counts what it sends: `moved()` totals the bytes of the
// responses since `reset()`, `log` lists them.
async function serveSite(site = SITE) {
  assert.ok(fs.existsSync(path.join(site, 'index.html')),
            `no built page in ${site}: cmake --preset web && cmake --build --preset web`);
  const traffic = {log: [], reset() { this.log.length = 0; },
                   moved() { return this.log.reduce((n, r) => n + r.bytes, 0); }};
  const server = await serve(site, {port: 0, host: '127.0.0.1',
                                    onResponse: (r) => traffic.log.push(r)});
  return {server, traffic, url: `http://127.0.0.1:${server.address().port}/`,
          close: () => new Promise((resolve) => server.close(resolve))};
}

// A browser with one page on a device, serving `site` (or the server given). Options: device
// (a key of DEVICES), flags (more Chromium switches), server (from serveSite, shared), muted.
async function openSession({device = '390x844', flags = [], server = null, site = SITE,
                            muted = true} = {}) {
  const own = server ? null : await serveSite(site);
  const srv = server || own;
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'crosswell-chromium-'));
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: !root,  // Chromium will not start sandboxed as root
    ignoreDefaultArgs: muted ? [] : ['--mute-audio'],
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync']
              .concat(root ? ['--no-sandbox'] : [], flags),
    ...DEVICES[device],
  });
  const page = context.pages()[0] || await context.newPage();
  const s = new Session(context, page, await context.newCDPSession(page), srv, device);
  s.onClose = async () => {
    if (own) await own.close();
    fs.rmSync(userDataDir, {recursive: true, force: true});
  };
  return s;
}

class Session {
  constructor(context, page, cdp, server, device) {
    Object.assign(this, {context, page, cdp, server, device, url: server.url});
    this.css = DEVICES[device].viewport;
    this.ratio = DEVICES[device].deviceScaleFactor;
    this.console = [];   // every console message: {type, text}
    this.errors = [];    // uncaught exceptions and page faults (isPageFault)
    this.gameLog = [];   // the game's diagnostic log lines, as the debug hook hands them out
    page.on('pageerror', (e) => this.errors.push(e.message));
    page.on('console', (m) => {
      const message = {type: m.type(), text: m.text()};
      this.console.push(message);
      if (isPageFault(message)) this.errors.push(`${message.type}: ${message.text}`);
    });
  }

  async close() {
    await this.context.close();
    if (this.onClose) await this.onClose();
  }

  // Evaluates `expression` in the page as a script would, without the user activation that
  // playwright's own evaluate grants: the sound and vibration rules then stay the page's.
  async evaluate(expression) {
    const r = await this.cdp.send('Runtime.evaluate', {expression, returnByValue: true,
                                                       awaitPromise: true, userGesture: false});
    if (r.exceptionDetails)
      throw new Error(`in the page: ${r.exceptionDetails.exception?.description ||
                                      r.exceptionDetails.text}`);
    return r.result.value;
  }

  async state() {
    const s = await this.evaluate('window.crosswell ? window.crosswell.state() : null');
    if (s && s.log) this.gameLog.push(...s.log);
    return s;
  }

  // Polls the game's state until `predicate` holds; fails with the last state otherwise.
  async waitForState(what, predicate) {
    const end = Date.now() + WAIT_MS;
    let last = null;
    while (Date.now() < end) {
      last = await this.state();
      if (last && predicate(last)) return last;
      await sleep(50);
    }
    const {log, ...shown} = last || {};
    assert.fail(`timed out waiting for ${what}; last state: ${JSON.stringify(shown)}`);
  }

  // Polls an expression until it is truthy; returns its value.
  async waitFor(what, expression, timeout = WAIT_MS) {
    const end = Date.now() + timeout;
    let last;
    while (Date.now() < end) {
      last = await this.evaluate(expression);
      if (last) return last;
      await sleep(50);
    }
    assert.fail(`timed out waiting for ${what} (${expression} gave ${JSON.stringify(last)})`);
  }

  // The shown button's rectangle in CSS pixels (docs/web.md), or null.
  rect(name) {
    return this.evaluate(`window.crosswell.button(${JSON.stringify(name)})`);
  }

  async button(name) {
    const end = Date.now() + WAIT_MS;
    let rect = null;
    while (Date.now() < end && !(rect = await this.rect(name))) await sleep(50);
    assert.ok(rect, `the button ${name} is never shown`);
    return rect;
  }

  // The button once its panel has settled. Panels pop in with a scale animation that runs on
  // the game's clock, and a loaded machine gives the page fewer frames a second, so no fixed
  // wait is long enough: the rectangle must hold still across some of the page's frames.
  async settledButton(name) {
    const end = Date.now() + WAIT_MS;
    let last = await this.button(name);
    for (;;) {
      await this.evaluate(`new Promise((done) => {
        let n = 0;
        const next = () => (++n >= 4 ? done(true) : requestAnimationFrame(next));
        requestAnimationFrame(next);
      })`);
      await sleep(100);
      const now = await this.button(name);
      if (['x', 'y', 'width', 'height', 'angle'].every((k) => Math.abs(now[k] - last[k]) < 0.01))
        return now;
      assert.ok(Date.now() < end, `the button ${name} never holds still`);
      last = now;
    }
  }

  async tapButton(name) {
    const rect = await this.settledButton(name);
    await this.page.touchscreen.tap(rect.x, rect.y);
    return rect;
  }

  // One touch event through CDP, as fingers make it; points [{x, y, id}] in CSS pixels.
  // touchStart and touchMove list every finger down after it (a new id goes down); touchEnd
  // and touchCancel list the fingers that lift, or none for all of them.
  touch(type, points = []) {
    return this.cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map((p) => ({radiusX: 4, radiusY: 4, force: 1, ...p}))});
  }

  // A swipe: down, `steps` moves over `ms` milliseconds, up (CSS pixels).
  async swipe(x0, y0, x1, y1, {steps = 8, ms = 400} = {}) {
    await this.touch('touchStart', [{x: x0, y: y0, id: 1}]);
    for (let i = 1; i <= steps; ++i) {
      await sleep(ms / steps);
      const t = i / steps;
      await this.touch('touchMove', [{x: x0 + (x1 - x0) * t, y: y0 + (y1 - y0) * t, id: 1}]);
    }
    await sleep(50);
    await this.touch('touchEnd');
  }

  // Loads the page and waits for its first frame; returns the milliseconds it took.
  async open(url = this.url) {
    const startedAt = Date.now();
    await this.page.goto(url);
    await this.waitFor('the first frame',
                       'window.crosswell && window.crosswell.firstFrameMs !== null', 30000);
    return Date.now() - startedAt;
  }

  // Start scene to game scene: Play, then the local store's sheet when it asks (a player who
  // signed in before goes straight on). Returns the game scene's state once it holds still on
  // a panel or runs: level 1 opens with the instructions, holding the game until they are
  // read, and a game that an earlier visit left comes back on its pause panel.
  async enterGame() {
    await this.waitForState('the start scene', (s) => s.scene === 0);
    await this.tapButton('Start');
    const end = Date.now() + WAIT_MS;
    while (Date.now() < end) {
      if ((await this.state()).scene === 1) break;
      if (await this.rect('StoreSignIn')) {
        await this.tapButton('StoreSignIn');
        break;
      }
      await sleep(50);
    }
    return this.waitForState('the game scene', (x) => x.scene === 1 && x.panels &&
                             (x.panels.instructions || x.panels.pause || x.timeScale === 1));
  }

  // A fresh game: enterGame, past the instructions when `playing` is asked for. A game that an
  // earlier visit left is ended (Title screen), and Play starts the level afresh.
  async play({playing = false} = {}) {
    let s = await this.enterGame();
    if (s.panels.pause) {
      await this.tapButton('Exit3');
      return this.play({playing});
    }
    if (playing && s.panels.instructions) {
      await this.tapButton('Read');
      s = await this.waitForState('the game to run',
                                  (x) => !x.panels.instructions && x.timeScale === 1);
    }
    return s;
  }

  // Takes a screenshot into artifacts/ and returns its pixels.
  async screenshot(name) {
    fs.mkdirSync(ARTIFACTS, {recursive: true});
    return readPng(await this.page.screenshot({path: path.join(ARTIFACTS, name)}));
  }

  // Hides the page as switching to another app does, or shows it again.
  setHidden(hidden) {
    return this.evaluate(hidden ? `(() => {
      Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
      Object.defineProperty(document, 'visibilityState', {configurable: true,
                                                          get: () => 'hidden'});
      document.dispatchEvent(new Event('visibilitychange'));
    })()` : `(() => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
    })()`);
  }
}

// A falling piece that the game lets the player steer (not paused, not mid-turn, not dropping).
const steerable = (s) => s.scene === 1 && s.piece && !s.game.gamePause && s.timeScale === 1 &&
                         !s.spawner.isSpinning && s.piece.speed < 40;
const columns = (cells) => cells.map((c) => c[0]);
const near = (rgb, want, tolerance = 24) =>
  rgb.every((v, i) => Math.abs(v - want[i]) <= tolerance);

// Figures a test file measures: printed when it ends and kept in artifacts/web-<name>.json.
function figureBook(name) {
  const figures = {};
  return {
    figures,
    write(lines) {
      console.log(`\nWeb page figures, ${name} (reported, not asserted):`);
      for (const line of lines) console.log(`  ${line}`);
      fs.mkdirSync(ARTIFACTS, {recursive: true});
      fs.writeFileSync(path.join(ARTIFACTS, `web-${name}.json`), JSON.stringify(figures, null, 2));
    },
  };
}

module.exports = {
  ARTIFACTS, DEVICES, MIN_TARGET, PORTRAIT, ROOT, SIDEWAYS, SITE, WAIT_MS,
  columns, figureBook, findChromium, isPageFault, near, openSession, readPng, serveSite, sleep,
  steerable,
};
