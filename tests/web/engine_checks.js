// The checks that every browser engine must pass (engines.js opens them; one test file per
// engine, engine-*.test.js, so that the three run side by side): the page loads and draws at
// once, makes its sounds, names its canvas and lets the page be zoomed; a player who uses the
// keyboard and a screen reader signs in, plays, hears the level, the end of the game with its
// summary and a failed save, and reaches every shown button; the volume survives a reload; the
// service worker registers; reduced motion keeps the camera still and the game the same; and
// the page looks right at several phone sizes (screenshots in artifacts/).
'use strict';

const assert = require('node:assert/strict');
const {after, before, describe, test} = require('node:test');
const {PNG} = require('pngjs');

const {ARTIFACTS, WAIT_MS, near, serveSite, sleep} = require('./support.js');
const {CANNOT, openEngine} = require('./engines.js');
const fs = require('node:fs');
const path = require('node:path');

const NAVY = [0x0e, 0x15, 0x26];

// The page as the checks use it, on any engine.
function player(b) {
  const p = {
    b,
    state: () => b.evaluate('window.crosswell ? window.crosswell.state() : null'),
    async waitFor(what, expression, timeout = WAIT_MS) {
      const end = Date.now() + timeout;
      let last;
      while (Date.now() < end) {
        last = await b.evaluate(expression);
        if (last) return last;
        await sleep(50);
      }
      assert.fail(`${b.name}: timed out waiting for ${what} (${expression} gave ` +
                  `${JSON.stringify(last)})`);
    },
    async waitForState(what, predicate) {
      const end = Date.now() + WAIT_MS;
      let last = null;
      while (Date.now() < end) {
        last = await p.state();
        if (last && predicate(last)) return last;
        await sleep(50);
      }
      const {log, ...shown} = last || {};
      assert.fail(`${b.name}: timed out waiting for ${what}; last state: ${JSON.stringify(shown)}`);
    },
    async open() {
      await b.goto(b.url);
      await p.waitFor('the first frame',
                      'window.crosswell && window.crosswell.firstFrameMs !== null', 30000);
    },
    // What the live region has said, oldest first, and the hidden list's buttons.
    said: () => b.evaluate('Array.from(document.querySelectorAll("#said p"), (e) => e.textContent)'),
    buttons: () => b.evaluate(`Array.from(document.querySelectorAll('#shown-buttons button'),
                                          (e) => ({name: e.dataset.name, label: e.textContent}))`),
    focused: () => b.evaluate('document.activeElement && document.activeElement.dataset ? ' +
                              '(document.activeElement.dataset.name || null) : null'),
    // Presses a shown button as a keyboard player does: Tab through the hidden list to it,
    // then Enter.
    async press(name) {
      await p.waitFor(`the button ${name} in the list`,
                      `!!document.querySelector('#shown-buttons button[data-name="${name}"]')`);
      const count = (await p.buttons()).length;
      for (let i = 0; i <= count + 2; ++i) {
        if (await p.focused() === name) break;
        await b.key('Tab');
        await sleep(30);
      }
      assert.equal(await p.focused(), name, `${b.name}: Tab reaches ${name}`);
      await b.key('Enter');
    },
  };
  return p;
}

function definePageChecks(engine) {
  describe(`in ${engine}`, () => {
    let server, b, p;
    before(async () => {
      server = await serveSite();
      b = await openEngine(engine, {device: '390x844', server});
      p = player(b);
    });
    after(async () => {
      if (b) await b.close();
      if (server) await server.close();
    });

    test('the page draws at once, names its canvas and may be zoomed', async () => {
      await p.open();
      const s = await p.waitForState('the start scene', (x) => x.scene === 0);
      assert.ok(s.screen.width > 0 && s.screen.height > 0);
      const page = await b.evaluate(`({
        label: document.getElementById('canvas').getAttribute('aria-label'),
        role: document.getElementById('canvas').getAttribute('role'),
        live: document.getElementById('said').getAttribute('aria-live'),
        viewport: document.querySelector('meta[name=viewport]').content,
        touchAction: getComputedStyle(document.getElementById('canvas')).touchAction,
        failed: !!document.querySelector('.loading.failed'),
      })`);
      assert.equal(page.failed, false, 'the page runs (WebGL is there)');
      assert.match(page.label, /Crosswell/);
      assert.equal(page.role, 'img');
      assert.equal(page.live, 'polite');
      assert.doesNotMatch(page.viewport, /user-scalable|maximum-scale/, 'the player may zoom');
      assert.equal(page.touchAction, 'none', 'a swipe on the game never scrolls or zooms');
    });

    test('the sounds are made, and the first gesture starts the sound', async () => {
      const sounds = await p.waitFor('the sounds', '(s => s.done && s)(window.crosswell.sounds())');
      assert.equal(sounds.failed, null);
      // A click on an empty part of the start screen.
      await b.click(20, 20);
      await p.waitFor('the sound to run', 'window.crosswell.audio() === "running"');
    });

    test('a keyboard player reaches and presses the start scene\'s named buttons', async () => {
      const shown = await p.buttons();
      assert.ok(shown.some((x) => x.name === 'Start' && x.label === 'Play'),
                `the list: ${JSON.stringify(shown)}`);
      assert.ok(shown.every((x) => x.label.trim().length > 0), 'every button has a name');
      await p.press('Start');
      await p.waitFor('the sign-in sheet',
                      `!!document.querySelector('#shown-buttons button[data-name="StoreSignIn"]')`);
      // The sheet covers the start scene: only its own buttons are listed.
      const sheet = (await p.buttons()).map((x) => x.name);
      assert.ok(!sheet.includes('Start'), `covered buttons are not listed: ${sheet}`);
      await p.press('StoreSignIn');
      await p.waitForState('the game scene', (x) => x.scene === 1 && x.panels &&
                                                    x.panels.instructions);
      await p.press('Read');
      await p.waitForState('the game to run', (x) => !x.panels.instructions && x.timeScale === 1);
      const said = await p.said();
      assert.ok(said.includes('Level 1. 50 points to go.'), `the live region: ${said}`);
    });

    test('the game plays by keys', async () => {
      const steerable = (s) => s.piece && !s.game.gamePause && s.timeScale === 1 &&
                               !s.spawner.isSpinning && s.piece.speed < 40;
      const s0 = await p.waitForState('a piece to steer', steerable);
      // The game's picture buttons are named for a screen reader, with their counts.
      await p.waitFor('the game\'s buttons',
                      `!!document.querySelector('#shown-buttons button[data-name="Pause"]')`);
      const named = Object.fromEntries((await p.buttons()).map((x) => [x.name, x.label]));
      assert.equal(named.Pause, 'Pause');
      assert.equal(named.Boom, `Bomb: ${s0.progress.boomNum} left, removes the falling piece`);
      assert.equal(named.Boom2, `Blast: ${s0.progress.boom2Num} left, empties the active well`);
      const cols = (s) => s.piece.cells.map((c) => c[0]);
      const right = Math.max(...cols(s0)) < 4;
      await b.key(right ? 'ArrowRight' : 'ArrowLeft');
      const s1 = await p.waitForState('the piece to move', (s) => s.piece &&
                                      s.piece.template === s0.piece.template &&
                                      cols(s).join() !== cols(s0).join());
      assert.deepEqual(cols(s1), cols(s0).map((x) => x + (right ? 1 : -1)));
      await b.key('ArrowUp');
      await p.waitForState('the hub to turn', (s) => s.spawner.plane !== s0.spawner.plane);
    });

    test('a tap on the game turns the hub', {skip: (CANNOT[engine] || {}).touch}, async () => {
      const s0 = await p.waitForState('a piece to steer', (s) => s.piece && !s.game.gamePause &&
                                      s.timeScale === 1 && !s.spawner.isSpinning);
      const [w, h] = await b.evaluate('[innerWidth, innerHeight]');
      await b.tap(w / 2, h * 0.35);
      await p.waitForState('the hub to turn', (s) => s.spawner.plane !== s0.spawner.plane);
      // A touch is not also a mouse: the hub turned once.
      await sleep(400);
      const s1 = await p.state();
      assert.equal(s1.spawner.plane, s0.spawner.plane === 1 ? 4 : s0.spawner.plane - 1);
    });

    test('a screen reader hears a failed save and the end of the game with its summary',
         async () => {
      // The browser refuses every write from now on, as with a full quota.
      await b.evaluate(`(() => {
        window.crosswell.storage().timeoutMs = 600;
        window.crosswellRealPut = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function() {
          const request = window.crosswellRealPut.apply(this, arguments);
          this.transaction.abort();
          return request;
        };
      })()`);
      // Every piece dropped into the one well until it overflows.
      const end = Date.now() + 60000;
      let s = await p.state();
      while (!s.panels.gameOver && Date.now() < end) {
        if (s.piece && s.piece.speed < 40 && !s.spawner.isSpinning && !s.game.gamePause)
          await b.key('ArrowDown');
        await sleep(120);
        s = await p.state();
      }
      assert.equal(s.panels.gameOver, true, 'the well overflowed');
      const said = await p.waitFor('the summary', `(t => t.some((x) => x.startsWith('Game over')) && t)(
          Array.from(document.querySelectorAll('#said p'), (e) => e.textContent))`);
      const over = said.find((x) => x.startsWith('Game over'));
      const g = (await p.state()).stats.game;
      assert.match(over, new RegExp(`^Game over: a block stood above the dashed line\\. Score ` +
                                    `${g.score}, ${g.rows} rows?, longest combo ${g.bestCombo}\\.`));
      await p.waitFor('the notice', `Array.from(document.querySelectorAll('#said p'),
          (e) => e.textContent).some((x) => x.startsWith("Progress can't be saved: "))`);
      await b.evaluate('IDBObjectStore.prototype.put = window.crosswellRealPut');
      // The end card's buttons are listed once it is up, the game's own (under it) are not.
      await p.waitFor('the end card\'s buttons',
                      `!!document.querySelector('#shown-buttons button[data-name="Restart"]')`);
      const shown = (await p.buttons()).map((x) => x.name);
      assert.ok(shown.includes('Restart'), `the list: ${shown}`);
      assert.ok(!shown.includes('Pause'), `the list: ${shown}`);
      await p.press('Restart');
      // Level 1 again (a game over keeps the level), so its instructions again.
      await p.waitForState('a new game', (x) => x.scene === 1 && x.panels &&
                                         !x.panels.gameOver && x.panels.instructions);
      await p.press('Read');
      await p.waitForState('the game to run', (x) => !x.panels.instructions && x.timeScale === 1);
    });

    test('the volume and the motion setting survive a reload', async () => {
      await b.key('Escape');
      await p.waitForState('the pause panel', (s) => s.panels.pause);
      await p.press('Settings');
      await p.waitForState('the settings panel', (s) => s.panels.settings);
      // Listed as the panel shows them, from its top down (Vibration only where it can).
      await p.waitFor('the settings\' buttons',
                      `!!document.querySelector('#shown-buttons button[data-name="Mute"]')`);
      assert.deepEqual((await p.buttons()).map((x) => x.name).filter((n) => n !== 'Vibration'),
                       ['Mute', 'Music', 'Motion', 'Reset', 'About', 'CloseSettings']);
      await p.press('Mute');
      await p.waitForState('the sound to go off', (s) => s.progress.volume === 0);
      const motion = (await p.buttons()).find((x) => x.name === 'Motion');
      assert.equal(motion && motion.label, 'Reduce motion: Off');
      await p.press('Motion');
      await p.waitFor('the setting to show',
                      `(b => b && b.textContent === 'Reduce motion: On')(` +
                      `document.querySelector('#shown-buttons button[data-name="Motion"]'))`);
      assert.equal(await p.focused(), 'Motion', 'the keyboard stays on the button it pressed');
      await p.waitFor('the save to reach the browser storage',
                      '(st => st && st.writes > 0 && !st.pending)(window.crosswell.storage())');
      await sleep(300);
      await p.open();
      const s = await p.waitForState('the start scene', (x) => x.scene === 0);
      assert.equal(s.motion.reduced, true, 'reduced motion kept in the preferences');
      // A player who signed in before is signed in again at once ("Signing in…" meanwhile).
      await p.waitFor('the Play button', `(b => b && b.textContent === 'Play')(` +
                      `document.querySelector('#shown-buttons button[data-name="Start"]'))`);
      await p.press('Start');
      // The game left on the settings comes back on its pause panel; a game that did not reach
      // the browser storage starts afresh at level 1, with its instructions first.
      const g = await p.waitForState('the game scene', (x) => x.scene === 1 && x.panels &&
                                     (x.panels.instructions || x.panels.pause));
      assert.equal(g.progress.volume, 0, 'still muted after the reload');
      await p.press(g.panels.pause ? 'Resume' : 'Read');
    });

    test('reduced motion keeps the camera still on landing; the game plays on', async () => {
      await p.waitForState('the game to run', (x) => x.scene === 1 && x.timeScale === 1 &&
                                                     x.piece && x.piece.speed < 40);
      const start = await p.state();
      let shook = false, moved = false;
      await b.key('ArrowDown');
      const end = Date.now() + 5000;
      while (Date.now() < end && !(shook && !(await p.state()).camera.shaking)) {
        const s = await p.state();
        if (s.camera.shaking) shook = true;
        if (s.camera.position.some((v, i) => Math.abs(v - start.camera.position[i]) > 1e-6))
          moved = true;
        await sleep(20);
      }
      assert.equal(shook, true, 'the landing shake ran, unseen');
      assert.equal(moved, false, 'the camera never moved');
    });

    test('the system\'s wish for reduced motion holds until the player chooses',
         {skip: (CANNOT[engine] || {}).reducedMotion}, async () => {
      const still = await openEngine(engine, {device: '390x844', server, reducedMotion: true});
      try {
        const q = player(still);
        await q.open();
        const s = await q.waitForState('the start scene', (x) => x.scene === 0);
        assert.deepEqual(s.motion, {reduced: true, system: true});
        await q.press('Start');
        await q.press('StoreSignIn');
        await q.waitForState('the instructions', (x) => x.scene === 1 && x.panels &&
                                                        x.panels.instructions);
        await q.press('Read');
        await still.key('Escape');
        await q.press('Settings');
        await q.waitFor('the setting to show the system\'s wish',
                        `(b => b && b.textContent === 'Reduce motion: On')(` +
                        `document.querySelector('#shown-buttons button[data-name="Motion"]'))`);
        await q.press('Motion');  // the player chooses otherwise
        const off = await q.waitForState('motion back', (x) => x.motion && !x.motion.reduced);
        assert.equal(off.motion.system, true, 'the system still asks');
        assert.deepEqual(still.errors, []);
      } finally {
        await still.close();
      }
    });

    test('the service worker registers', async () => {
      const reg = await p.waitFor('the service worker',
                                  '(o => o.registered && o)(window.crosswell.offline())', 30000);
      assert.equal(reg.error, null);
    });

    test('the page reported no errors', async () => {
      if (b.faults) b.errors.push(...await b.faults());
      assert.deepEqual(b.errors, []);
    });
  });
}

// The page at several phone sizes, as a player sees it: the canvas fills the window and the
// theme's background reaches the bottom edge. Screenshots go to artifacts/web-ENGINE-WxH.png.
function defineLooks(engine, devices) {
  describe(`${engine} at phone sizes`, () => {
    let server;
    before(async () => {
      server = await serveSite();
    });
    after(async () => {
      if (server) await server.close();
    });
    for (const device of devices) {
      test(`${device}: the start scene fills the window`, async () => {
        const b = await openEngine(engine, {device, server});
        try {
          const p = player(b);
          await p.open();
          const s = await p.waitForState('the start scene', (x) => x.scene === 0);
          const css = await b.evaluate('[innerWidth, innerHeight, devicePixelRatio]');
          assert.deepEqual([s.screen.width, s.screen.height],
                           [Math.round(css[0] * css[2]), Math.round(css[1] * css[2])]);
          await sleep(300);
          const bytes = await b.screenshot();
          fs.mkdirSync(ARTIFACTS, {recursive: true});
          fs.writeFileSync(path.join(ARTIFACTS, `web-${engine}-${device}.png`), bytes);
          const png = PNG.sync.read(bytes);
          const at = (x, y) => Array.from(png.data.subarray((y * png.width + x) * 4,
                                                            (y * png.width + x) * 4 + 3));
          const bottom = at(Math.round(png.width / 2), png.height - 3);
          assert.ok(near(bottom, NAVY), `the background at the bottom edge: ${bottom}`);
          assert.deepEqual(b.errors, []);
        } finally {
          await b.close();
        }
      });
    }
  });
}

module.exports = {defineLooks, definePageChecks, player};
