// The three browser engines that the shared checks (engines.test.js) run in, behind one small
// interface, each from Debian's packages:
//   chromium  Debian's Chromium, headless, through playwright-core (support.js's session): a
//             phone emulated whole (viewport, pixel ratio, touch);
//   webkit    WebKitGTK's MiniBrowser through WebKitWebDriver (webkit2gtk-driver) and
//             selenium-webdriver, in a window under Xvfb. It emulates no phone: the window
//             keeps at least 447 CSS px of width, one pixel per CSS pixel, and there is no touch
//             (pointer actions of type touch arrive as a mouse), so its checks play by mouse
//             and keys and its touch is left to the other two;
//   firefox   Firefox ESR through WebDriver BiDi and puppeteer-core, in a window under Xvfb
//             (headless Firefox offers no WebGL here). It emulates the viewport and the pixel
//             ratio; touch comes as W3C touch events once the preference allows them.
// Every engine: goto, evaluate (an expression, awaited in the page, its value as JSON),
// key, click and tap at CSS pixels, screenshot (PNG bytes), close; `errors` collects the page's
// uncaught exceptions and console errors where the engine reports them.
'use strict';

const {spawn} = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const {DEVICES, isPageFault, openSession, sleep} = require('./support.js');

const ENGINES = ['chromium', 'webkit', 'firefox'];
// What an engine cannot emulate, for the checks to say and skip (covered by the others).
const CANNOT = {
  webkit: {touch: 'WebKitGTK has no touch (pointer actions of type touch arrive as a mouse): ' +
                  'Chromium and Firefox play the taps',
           reducedMotion: 'WebKitGTK cannot be told to prefer reduced motion: the game\'s own ' +
                          'setting is checked here, the system\'s wish in Chromium and Firefox'},
};
// WebKitGTK's windows: the narrowest it makes, at a tall and a short phone's height (the
// window's own frame takes some of it).
DEVICES['447x844'] = {viewport: {width: 447, height: 844}, deviceScaleFactor: 1};
DEVICES['447x640'] = {viewport: {width: 447, height: 640}, deviceScaleFactor: 1};
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const FIREFOX = '/usr/bin/firefox-esr';

// One X server for the windowed engines of this test file, on a free display; it stops with
// the process.
let xServer = null;
function display() {
  if (!xServer) {
    xServer = new Promise((resolve, reject) => {
      const p = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                      {stdio: ['ignore', 'ignore', 'pipe', 'pipe']});
      let said = '', err = '';
      p.stderr.on('data', (d) => { err += d; });
      p.stdio[3].on('data', (d) => {
        said += d;
        if (!said.includes('\n')) return;
        // It no longer holds the test's process open: that stops it when it exits.
        p.stdio[3].destroy();
        p.stderr.destroy();
        p.unref();
        resolve({proc: p, name: `:${said.trim()}`});
      });
      p.on('error', (e) => reject(new Error(`Xvfb does not start (scripts/deps.sh web): ${e.message}`)));
      p.on('exit', (code) => reject(new Error(`Xvfb stopped (${code}): ${err}`)));
      process.once('exit', () => p.kill());
      for (const signal of ['SIGTERM', 'SIGINT'])  // a test run that is stopped takes it along
        process.once(signal, () => {
          p.kill();
          process.exit(128 + (signal === 'SIGTERM' ? 15 : 2));
        });
    });
  }
  return xServer.then((x) => x.name);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => {
      const {port} = s.address();
      s.close(() => resolve(port));
    });
    s.on('error', reject);
  });
}

const KEYS = {Enter: '\uE007', Tab: '\uE004', Escape: '\uE00C', ArrowLeft: '\uE012',
              ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015', ' ': ' '};

// ---- Chromium: the session of support.js ---------------------------------------------------
async function openChromium({device, server, reducedMotion}) {
  const s = await openSession({device, server});
  if (reducedMotion) await s.page.emulateMedia({reducedMotion: 'reduce'});
  return {
    name: 'chromium', touch: true, device: DEVICES[device], errors: s.errors,
    goto: (url) => s.page.goto(url),
    evaluate: (expression) => s.evaluate(expression),
    key: (key) => s.page.keyboard.press(key === ' ' ? 'Space' : key),
    click: (x, y) => s.page.mouse.click(x, y),
    tap: (x, y) => s.page.touchscreen.tap(x, y),
    screenshot: () => s.page.screenshot(),
    close: () => s.close(),
  };
}

// ---- WebKit: WebKitWebDriver and selenium-webdriver -----------------------------------------
async function openWebKit({device, reducedMotion}) {
  const {Builder, Origin} = require('selenium-webdriver');
  const DISPLAY = await display();
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'],
                       {stdio: 'ignore', env: {...process.env, DISPLAY}});
  const exited = new Promise((resolve) => driver.once('exit', resolve));
  let d;
  for (let i = 0; i < 50 && !d; ++i) {
    try {
      d = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': {binary: MINIBROWSER, args: ['--automation']},
      }).build();
    } catch (e) {
      if (!/ECONNREFUSED/.test(String(e)) || i === 49) {
        driver.kill();
        throw e;
      }
      await sleep(100);
    }
  }
  const {width, height} = DEVICES[device].viewport;
  await d.manage().window().setRect({x: 0, y: 0, width, height});
  const errors = [];
  const run = (expression) => d.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => (${expression})).then(
           (v) => done({ok: JSON.stringify(v === undefined ? null : v)}),
           (e) => done({error: String(e && e.stack || e)}));`);
  const at = (x, y) => ({x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT});
  return {
    name: 'webkit', touch: false, device: null, errors,
    // WebKitGTK has no emulation of the reduced-motion wish: the checks set the game's own
    // setting instead (reducedMotion is then unsupported here).
    reducedMotionEmulated: false,
    async goto(url) {
      await d.get(url);
      // The page's own faults: the test has no console of this browser, so the page keeps
      // them (uncaught exceptions and rejected promises) for it to read.
      await run(`(() => {
        window.crosswellFaults = window.crosswellFaults || [];
        addEventListener('error', (e) => window.crosswellFaults.push(String(e.message)));
        addEventListener('unhandledrejection', (e) => window.crosswellFaults.push(String(e.reason)));
      })()`);
    },
    async evaluate(expression) {
      const r = await run(expression);
      if (r.error) throw new Error(`in the page: ${r.error}`);
      return JSON.parse(r.ok);
    },
    async faults() {
      return run('window.crosswellFaults || []').then((r) => JSON.parse(r.ok || '[]'));
    },
    key: (key) => d.actions().sendKeys(KEYS[key] || key).perform(),
    click: (x, y) => d.actions().move(at(x, y)).press().release().perform(),
    tap: () => { throw new Error('WebKitGTK has no touch'); },
    screenshot: async () => Buffer.from(await d.takeScreenshot(), 'base64'),
    async close() {
      try {
        await d.quit();
      } finally {
        driver.kill();
        await exited;
      }
    },
  };
}

// ---- Gecko: Firefox ESR through WebDriver BiDi and puppeteer-core ---------------------------
async function openFirefox({device, reducedMotion}) {
  const puppeteer = require('puppeteer-core');
  const DISPLAY = await display();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'crosswell-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox', protocol: 'webDriverBiDi', executablePath: FIREFOX, headless: false,
    userDataDir: dir, env: {...process.env, DISPLAY},
    extraPrefsFirefox: {
      'webgl.force-enabled': true,           // llvmpipe is on Firefox's list of weak drivers
      'dom.w3c_touch_events.enabled': 1,     // touch events, as on a phone
      'media.autoplay.default': 0,           // sound may start, as Chromium's tests allow
      'media.cubeb.force_mock_context': true,  // a sound device that plays nothing (none here)
      'ui.prefersReducedMotion': reducedMotion ? 1 : 0,
      'browser.shell.checkDefaultBrowser': false,
      'datareporting.policy.dataSubmissionEnabled': false,
    },
  });
  const page = (await browser.pages())[0] || await browser.newPage();
  const dev = DEVICES[device];
  await page.setViewport({...dev.viewport, deviceScaleFactor: dev.deviceScaleFactor,
                          hasTouch: true, isMobile: true});
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => {
    const message = {type: m.type(), text: m.text()};
    if (isPageFault(message)) errors.push(`${message.type}: ${message.text}`);
  });
  return {
    name: 'firefox', touch: true, device: dev, errors, reducedMotionEmulated: true,
    goto: (url) => page.goto(url),
    async evaluate(expression) {
      const v = await page.evaluate(`Promise.resolve(${expression}).then(
          (v) => JSON.stringify(v === undefined ? null : v))`);
      return v === undefined ? null : JSON.parse(v);
    },
    key: (key) => page.keyboard.press(key === ' ' ? 'Space' : key),
    click: (x, y) => page.mouse.click(x, y),
    tap: (x, y) => page.touchscreen.tap(x, y),
    screenshot: () => page.screenshot(),
    async close() {
      await browser.close();
      fs.rmSync(dir, {recursive: true, force: true});
    },
  };
}

// A browser of `engine` with one page for `device` (a key of DEVICES), serving `server`'s site.
async function openEngine(engine, {device = '390x844', server, reducedMotion = false} = {}) {
  const open = {chromium: openChromium, webkit: openWebKit, firefox: openFirefox}[engine];
  if (!open) throw new Error(`no engine ${engine}`);
  const b = await open({device, server, reducedMotion});
  if (b.reducedMotionEmulated === undefined) b.reducedMotionEmulated = true;
  b.url = server.url;
  return b;
}

module.exports = {CANNOT, ENGINES, openEngine};
