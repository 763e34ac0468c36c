// The browser's hazards, on a phone (390 x 844): the GPU taken away and given back (WebGL
// context loss), the sound under the phone rule that a touch must start it, and after the page
// was hidden; a storage that refuses to keep progress; several clips at once through the
// limiter; vibration; and a pause panel that comes back whole after the page was hidden.
'use strict';

const assert = require('node:assert/strict');
const {after, before, describe, test} = require('node:test');

const {default: pixelmatch} = require('pixelmatch');  // an ES module

const {near, openSession, sleep, steerable} = require('./support.js');
const loudness = require('../../src/backend/loudness.json');

const NAVY = [0x0e, 0x15, 0x26];

describe('a running game on a phone', () => {
  let phone;
  before(async () => {
    phone = await openSession({device: '390x844'});
    await phone.open();
    await phone.play({playing: true});
  });
  after(async () => {
    if (phone) await phone.close();
  });

  const lose = (how) => phone.evaluate(`(() => {
    const c = document.getElementById('canvas');
    const gl = c.getContext('webgl2') || c.getContext('webgl');
    window.crosswellLoseContext = window.crosswellLoseContext || gl.getExtension('WEBGL_lose_context');
    window.crosswellLoseContext.${how}();
  })()`);

  test('losing the WebGL context pauses the game; its return redraws everything', async () => {
    await phone.waitForState('a piece to steer', steerable);
    await lose('loseContext');
    const held = await phone.waitForState('the game to be held', (s) => s.screen.away &&
                                          s.panels.pause && s.timeScale === 0);
    assert.equal((await phone.evaluate('Module.crosswellDraw()')).lost, true);
    await sleep(300);
    const frames = (await phone.state()).frame;
    assert.ok(frames > held.frame, 'the page is not frozen: frames go on');

    await lose('restoreContext');
    await phone.waitForState('the context to come back', (s) => !s.screen.away);
    const draw = await phone.waitFor('the screen to be drawn again',
                                     '(d => !d.lost && d.restores === 1 && d.texts > 0 && d)' +
                                     '(Module.crosswellDraw())');
    assert.equal(draw.losses, 1);
    // Not black: the theme's background, and the pause panel's Resume button drawn in the
    // accent colour with its label.
    const shot = await phone.screenshot('web-context-restored.png');
    const px = (x, y) => shot.pixel(Math.round(x * phone.ratio), Math.round(y * phone.ratio));
    assert.ok(near(px(195, 842), NAVY), `the background ${px(195, 842)}`);
    const resume = await phone.settledButton('Resume');
    const edge = px(resume.x - resume.width * 0.4, resume.y);
    assert.ok(near(edge, [0x56, 0xb4, 0xe9], 40), `the Resume button's colour ${edge}`);
    await phone.tapButton('Resume');
    await phone.waitForState('the game to go on', (s) => !s.panels.pause && s.timeScale === 1);
  });

  test('a frame redraws only what changed, and leaves what a whole redraw paints', async () => {
    // Pieces fall, slide and the hub turns, each frame redrawing only its damage; then the
    // pause holds everything still.
    await phone.waitForState('a piece to steer', steerable);
    await phone.swipe(150, 250, 195, 250, {steps: 4, ms: 120});
    await phone.page.touchscreen.tap(195, 300);
    await sleep(800);
    await phone.tapButton('Pause');
    await phone.waitForState('the pause panel', (s) => s.panels.pause);
    await phone.settledButton('Resume');  // the panel has grown in: nothing moves any more
    const still = await phone.evaluate('Module.crosswellDraw().frames');
    await sleep(500);
    assert.equal(await phone.evaluate('Module.crosswellDraw().frames'), still,
                 'nothing is drawn while nothing changes');
    const kept = await phone.screenshot('web-damage-kept.png');
    await phone.evaluate('Module.crosswellRedrawAll()');
    await phone.waitFor('a whole redraw', `Module.crosswellDraw().frames > ${still}`);
    await sleep(100);
    const whole = await phone.screenshot('web-damage-whole.png');
    // Every pixel, exactly: no tolerance and anti-aliased edges included.
    const differing = pixelmatch(kept.data, whole.data, null, whole.width, whole.height,
                                 {threshold: 0, includeAA: true});
    assert.equal(differing, 0, 'pixels that the kept frame shows otherwise');
    await phone.tapButton('Resume');
    await phone.waitForState('the game to go on', (s) => !s.panels.pause && s.timeScale === 1);
  });

  test('a storage that refuses to keep progress is told once, and the game goes on',
       async () => {
    await phone.waitFor('the storage', 'window.crosswell.storage().loaded');
    // From now on the browser aborts every write, as it does when the quota is full; a sync
    // that hears nothing back counts as failed after timeoutMs. A write under way would meet
    // the stub halfway and fail late, so the stub goes in once none is, in the same task, and
    // the count starts there.
    const before = await phone.evaluate(`(async () => {
      const st = window.crosswell.storage();
      while (st.pending) await new Promise((resolve) => setTimeout(resolve, 20));
      st.timeoutMs = 600;
      window.crosswellRealPut = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function() {
        const request = window.crosswellRealPut.apply(this, arguments);
        this.transaction.abort();
        return request;
      };
      return {...st};
    })()`);
    await phone.tapButton('Pause');
    await phone.tapButton('Settings');
    for (const volume of [0, 1]) {
      await phone.tapButton('Mute');
      await phone.waitForState('the sound to change', (s) => s.progress.volume === volume);
      await phone.waitFor('the write to fail',
                          `(st => st.errors > ${before.errors + volume} && !st.pending)` +
                          '(window.crosswell.storage())');
    }
    const failed = await phone.evaluate('({...window.crosswell.storage()})');
    assert.equal(failed.reported - before.reported, 1, 'told once, not once per write');
    assert.equal(failed.writes, before.writes, 'no write counted as kept');
    // Once the browser keeps writes again, they go through and are not reported.
    await phone.evaluate('IDBObjectStore.prototype.put = window.crosswellRealPut');
    await phone.tapButton('Mute');
    await phone.waitFor('a write that works', `(st => st.writes > ${failed.writes} && ` +
                        '!st.pending)(window.crosswell.storage())');
    assert.equal((await phone.evaluate('window.crosswell.storage()')).reported, failed.reported);
    await phone.tapButton('Mute');
    await phone.tapButton('CloseSettings');
    await phone.tapButton('Resume');
    await phone.waitForState('the game to go on', (s) => !s.panels.pause && s.timeScale === 1 &&
                             s.progress.volume === 1);
  });

  test('several clips started at once pass the limiter without clipping', async () => {
    // Four failure sounds for four blocks above the line and two clear chimes, as one lock may
    // ask, each at the game's volume factor.
    const stacked = await phone.evaluate(
        `Module.crosswellRenderMix(['Music/ShiBai', 'Music/ShiBai', 'Music/ShiBai', ` +
        `'Music/ShiBai'], 2, 1.6)`);
    assert.equal(stacked.limiter, 'worklet', 'Chromium runs the limiter as an AudioWorklet');
    assert.equal(await phone.evaluate('Module.crosswellLimiter()'), 'worklet',
                 'and so does the page\'s own mix');
    // The page's rules are the one definition's (src/backend/loudness.json), and the mix stays
    // under its ceiling.
    const page = await phone.evaluate('Module.crosswellLoudnessRules()');
    for (const [key, value] of Object.entries(loudness).filter(([k]) => k !== 'why'))
      assert.ok(Math.abs(page[key] - value) < 1e-6, `${key}: ${page[key]}, the rule ${value}`);
    const ceiling = loudness.ceiling + 1e-3;  // the worklet's output, rounded to 32-bit floats
    assert.ok(stacked.limited <= ceiling, `four stacked clips peak at ${stacked.limited}`);
    assert.ok(stacked.guarded <= ceiling);
    const chimes = await phone.evaluate(
        `Module.crosswellRenderMix(['Music/XiaoChu', 'Music/XiaoChu'], 3, 0.6)`);
    assert.ok(chimes.limited <= ceiling, `two stacked chimes peak at ${chimes.limited}`);
    // One clip alone keeps the loudness the game asked for.
    for (const r of [stacked, chimes])
      assert.ok(Math.abs(r.one - r.oneAsked) <= 0.05 * r.oneAsked,
                `one clip peaks at ${r.one}, asked ${r.oneAsked}`);
  });

  test('locks, clears and bombs vibrate the phone, briefly', async () => {
    await phone.evaluate(`(() => {
      window.crosswellVibrations = [];
      const real = navigator.vibrate.bind(navigator);
      navigator.vibrate = (ms) => { window.crosswellVibrations.push(ms); return real(ms); };
    })()`);
    await phone.waitForState('a piece to steer', steerable);
    await phone.swipe(195, 200, 195, 200 + 2 * 844 / 13, {steps: 6, ms: 150});  // drop: a lock
    const calls = await phone.waitFor('a vibration',
                                      'window.crosswellVibrations.length && window.crosswellVibrations');
    assert.ok(calls.every((ms) => ms > 0 && ms <= 100), `short vibrations: ${calls}`);
    assert.deepEqual(phone.errors, []);
  });

  test('after the page was hidden mid-game, the pause panel comes back whole', async () => {
    await phone.waitForState('a running game', (s) => !s.panels.pause && s.timeScale === 1);
    // The panel's normal size, from a pause and a settled panel.
    await phone.tapButton('Pause');
    const normal = await phone.settledButton('Resume');
    await phone.tapButton('Resume');
    await phone.waitForState('the game to run', (s) => !s.panels.pause && s.timeScale === 1);
    await phone.setHidden(true);
    await sleep(1200);
    await phone.setHidden(false);
    await phone.waitForState('the pause panel', (s) => s.panels.pause);
    for (const name of ['Resume', 'Settings']) {
      const b = await phone.settledButton(name);
      assert.ok(Math.abs(b.angle) < 0.5, `${name} is not turned (${b.angle} degrees)`);
      assert.ok(b.ownHeight >= 44, `${name} is ${b.ownHeight} CSS px tall`);
      if (name === 'Resume')
        assert.ok(Math.abs(b.ownWidth - normal.ownWidth) < 1,
                  `${name} is ${b.ownWidth} CSS px wide, normally ${normal.ownWidth}`);
    }
  });

  test('the page reported no errors', () => {
    assert.deepEqual(phone.errors, []);
  });
});

// The phone rule: browsers start the sound only after the player's first touch. Chromium's
// --autoplay-policy=user-gesture-required holds back sound in frames of other sites only (a
// page's own AudioContext may start at once); document-user-activation-required holds back
// this page's too, as phones do. Under both the first touch must leave the sound running, and
// it must run again after the page was hidden and shown.
for (const policy of ['user-gesture-required', 'document-user-activation-required']) {
  describe(`the sound under --autoplay-policy=${policy}`, () => {
    let phone;
    before(async () => {
      phone = await openSession({device: '390x844', flags: [`--autoplay-policy=${policy}`],
                                 muted: false});
      await phone.open();
    });
    after(async () => {
      if (phone) await phone.close();
    });

    test('starts with the first touch, and again after the page was hidden', async () => {
      await phone.waitForState('the start scene', (s) => s.scene === 0);
      await sleep(300);
      const first = await phone.evaluate('window.crosswell.audio()');
      if (policy === 'document-user-activation-required')
        assert.equal(first, 'suspended', 'no sound before the player touches the page');
      // A touch on an empty part of the start screen.
      await phone.page.touchscreen.tap(195, 60);
      await phone.waitFor('the sound to run', 'window.crosswell.audio() === "running"');
      await phone.setHidden(true);
      await phone.waitFor('the sound to stop while hidden',
                          'window.crosswell.audio() === "suspended"');
      await phone.setHidden(false);
      await phone.waitFor('the sound to run again', 'window.crosswell.audio() === "running"');
      assert.deepEqual(phone.errors, []);
    });
  });
}
