// Installable and offline, on a phone (390 x 844), against a copy of the built site: the
// manifest and its icons; the first visit leaves the whole build in the service worker's cache;
// a repeat visit moves almost nothing; a new build replaces the cached one whole, its files
// never mixed with the old one's; and with the network cut the game starts and plays.
'use strict';

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');

const {spawn} = require('node:child_process');

const {finishSite} = require('../../scripts/web_site.js');
const {SITE, figureBook, findChromium, openSession, readPng, serveSite, sleep} =
    require('./support.js');

let site, server, phone, firstBuild;
const book = figureBook('offline');
const kb = (n) => Math.round(n / 102.4) / 10;

// What the service worker has kept: cache names, and per cache each file's SHA-256.
const kept = () => phone.evaluate(`(async () => {
  const out = {};
  for (const name of await caches.keys()) {
    const cache = await caches.open(name);
    out[name] = {};
    for (const request of await cache.keys()) {
      const bytes = await (await cache.match(request)).arrayBuffer();
      const digest = await crypto.subtle.digest('SHA-256', bytes);
      out[name][new URL(request.url).pathname.slice(1)] =
          Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
    }
  }
  return out;
})()`);

// The build's own list of files and digests, as sw.js carries it.
function listOf(dir) {
  const text = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  const build = JSON.parse(text.match(/const BUILD = ("[0-9a-f]+");/)[1]);
  const files = JSON.parse(text.match(/const FILES = (\{[\s\S]*?\});/)[1]);
  return {build, files};
}

before(async () => {
  site = fs.mkdtempSync(path.join(os.tmpdir(), 'crosswell-site-'));
  fs.cpSync(SITE, site, {recursive: true});
  server = await serveSite(site);
  phone = await openSession({device: '390x844', server});
  firstBuild = listOf(site).build;
});

after(async () => {
  if (phone) await phone.close();
  if (server) await server.close();
  if (site) fs.rmSync(site, {recursive: true, force: true});
  const f = book.figures;
  book.write([`first visit moved ${f.firstVisitKB} KB in ${f.firstVisitRequests} responses, ` +
              `the service worker's install included`,
              `repeat visit moved ${f.repeatVisitKB} KB in ${f.repeatVisitRequests} responses`,
              `offline start to the first frame: ${f.offlineOpenMs} ms`]);
});

test('the manifest makes the page installable, with icons of our own', async () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(site, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.display, 'standalone');
  assert.equal(manifest.orientation, 'portrait');
  assert.equal(manifest.start_url, './');
  assert.equal(manifest.background_color, '#0E1526');
  for (const size of [192, 512])
    assert.ok(manifest.icons.some((i) => i.sizes === `${size}x${size}` && i.purpose === 'any'),
              `an icon of ${size} px`);
  assert.ok(manifest.icons.some((i) => i.purpose === 'maskable'), 'a maskable icon');
  for (const icon of manifest.icons) {
    const png = readPng(fs.readFileSync(path.join(site, icon.src)));
    assert.equal(`${png.width}x${png.height}`, icon.sizes, icon.src);
    // The hub in the middle, in the accent colour; maskable icons fill their square.
    const middle = png.pixel(png.width / 2 - png.width * 0.06, png.height / 2);
    assert.ok(middle[2] > 150, `${icon.src}: the hub ${middle}`);
    if (icon.purpose === 'maskable')
      assert.equal(png.alpha(0, 0), 255, `${icon.src}: a maskable icon is opaque to its corners`);
  }
});

test('the first visit keeps the whole build for offline use', async () => {
  server.traffic.reset();
  await phone.open();
  await phone.waitForState('the start scene', (s) => s.scene === 0);
  await phone.waitFor('the service worker', `navigator.serviceWorker.ready.then(r => !!r.active)`);
  const {build, files} = listOf(site);
  let caches;
  const end = Date.now() + 15000;
  while (Date.now() < end) {
    const names = await phone.evaluate('caches.keys()');
    if (names.includes(`crosswell-${build}`) && names.includes(`crosswell-${build}-sounds`))
      break;
    await sleep(100);
  }
  caches = await kept();
  assert.deepEqual(caches[`crosswell-${build}`], files, 'every file of the build, as built');
  assert.ok(caches[`crosswell-${build}-sounds`], 'and the sounds made at load');
  book.figures.firstVisitKB = kb(server.traffic.moved());
  book.figures.firstVisitRequests = server.traffic.log.length;
  assert.equal((await phone.evaluate('window.crosswell.sounds()')).from, 'worker');
});

test('a repeat visit moves almost nothing', async () => {
  server.traffic.reset();
  await phone.open();
  await phone.waitForState('the start scene', (s) => s.scene === 0);
  // The browser checks for a new service worker a moment after the visit; going on before
  // it has can leave its check stuck in this Chromium.
  await sleep(3000);
  const moved = server.traffic.moved();
  book.figures.repeatVisitKB = kb(moved);
  book.figures.repeatVisitRequests = server.traffic.log.length;
  assert.equal((await phone.evaluate('window.crosswell.offline()')).controlled, true);
  assert.equal((await phone.evaluate('window.crosswell.sounds()')).from, 'cache',
               'the sounds come from the cache');
  assert.ok(moved < 10 * 1024, `a repeat visit moved ${moved} bytes: ` +
            JSON.stringify(server.traffic.log));
});

// A plain headless Chromium, without playwright (under playwright this Chromium never gets
// round to updating a service worker), plays the player's return, through a small probe page
// that holds the game in a frame (the service worker serves frames as it serves pages) and
// tells the test server what it sees. This Chromium also puts off a service worker's update
// while a page it serves keeps drawing, as the game does; a player who leaves the game lets it
// through, and hiding the frame does that here.
const PROBE = `<!doctype html><html><body><iframe src="./" style="width:390px;height:844px">
</iframe><script>
const tell = (what) => fetch('/probe/' + encodeURIComponent(JSON.stringify(what)));
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
async function settled(frame) {
  for (let i = 0; i < 200; ++i, await wait(100)) {
    const w = frame.contentWindow;
    if (w && w.crosswell && w.crosswell.firstFrameMs !== null) return w.crosswell.build;
  }
  return null;
}
async function main() {
  const frame = document.querySelector('iframe');
  const build = await settled(frame);
  const step = Number(sessionStorage.step || 0);
  sessionStorage.step = step + 1;
  if (step === 1) {
    await wait(1000);
    frame.style.display = 'none';  // the player switches to another app; the game goes on
  }
  // Each visit: the game's build, and the caches once the service worker is done with them.
  // On the first visit, also until the worker is active: the reload that follows is then the
  // worker's (a page reloaded while it still installs is nobody's).
  let keys = [];
  for (let i = 0; i < 100; ++i, await wait(200)) {
    keys = await caches.keys();
    const active = !!(await navigator.serviceWorker.getRegistration())?.active;
    if (step === 0 ? keys.length >= 2 && active
                   : step === 1 ? !keys.some((k) => k.includes(build)) : true)
      break;
  }
  await tell({step, build, controlled: !!navigator.serviceWorker.controller, keys});
  if (step < 2) location.reload();
}
main();
</script></body></html>`;

test('a new build replaces the cached one whole', async () => {
  fs.writeFileSync(path.join(site, 'probe.html'), PROBE);
  const reports = [];
  let next = null;
  const done = new Promise((resolve) => {
    server.server.prependListener('request', (req) => {
      const m = req.url.match(/^\/probe\/(.*)$/);
      if (!m) return;
      const r = JSON.parse(decodeURIComponent(m[1]));
      reports.push(r);
      if (r.step === 0) {
        // The player has left the first build: a new one goes on the server.
        fs.appendFileSync(path.join(site, 'index.js'), '\n// the next build\n');
        next = finishSite(site);
      }
      if (r.step === 2) resolve();
    });
  });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'crosswell-chromium-'));
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  const browser = spawn(findChromium(), [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--mute-audio', `--user-data-dir=${dir}`, '--remote-debugging-port=0',
    ...(root ? ['--no-sandbox'] : []), `${server.url}probe.html`],
                        {stdio: 'ignore', detached: true});
  // At most a minute for the three visits; the deadline is cleared once they are in, so that
  // the file does not wait it out.
  let deadline;
  try {
    await Promise.race([done, new Promise((resolve) => { deadline = setTimeout(resolve, 60000); })]);
  } finally {
    clearTimeout(deadline);
    // The browser and its helper processes, which form a process group of their own.
    const exited = new Promise((resolve) => browser.once('exit', resolve));
    process.kill(-browser.pid, 'SIGTERM');
    await exited;
    await sleep(300);
    fs.rmSync(dir, {recursive: true, force: true, maxRetries: 20, retryDelay: 100});
  }
  assert.equal(reports.length, 3, `the probe's visits: ${JSON.stringify(reports)}`);
  const [first, back, later] = reports;
  assert.deepEqual(first.keys.sort(), [`crosswell-${firstBuild}`, `crosswell-${firstBuild}-sounds`]);
  // Back after the new build went up: the old build plays, whole, from its cache, while the
  // new one installs; once the old page has settled, the new worker takes over and drops the
  // old build's caches.
  assert.equal(back.build, firstBuild);
  assert.equal(back.controlled, true);
  assert.deepEqual(back.keys, [`crosswell-${next.build}`]);
  // The next visit is the new build.
  assert.equal(later.build, next.build);
  assert.ok(later.keys.includes(`crosswell-${next.build}`));
  assert.ok(!later.keys.some((k) => k.includes(firstBuild)));
});

test('with the network cut the game starts and plays', async () => {
  await phone.context.setOffline(true);
  try {
    book.figures.offlineOpenMs = await phone.open();
    const s = await phone.play({playing: true});
    assert.equal(s.scene, 1);
    assert.equal((await phone.state()).audio.music.clip, 'Music/BGM2', 'with its music');
    assert.equal(phone.page.url(), server.url);
  } finally {
    await phone.context.setOffline(false);
  }
});
