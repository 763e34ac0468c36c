// Every screen: phones from 320 x 568 to 390 x 844, a tablet and a phone held sideways. On each
// the canvas is sharp and fills the window; every button a player meets on the way into a game
// and through its panels lies on the screen, and is at least 44 CSS px both ways; with a notch
// and a home indicator (emulated insets) the engine is told the safe area, and the buttons keep
// inside it. Held sideways, the page shows a "turn your phone upright" screen and the game waits,
// paused, with nothing lost.
'use strict';

const assert = require('node:assert/strict');
const {after, before, describe, test} = require('node:test');

const {MIN_TARGET, PORTRAIT, SIDEWAYS, near, openSession, sleep, steerable} =
    require('./support.js');

// The buttons of each step of a first game, in the order a player meets them.
async function meetEveryButton(phone) {
  const seen = [];
  const note = async (step, names) => {
    for (const name of names) {
      const rect = await phone.rect(name);
      if (rect) seen.push({step, name, ...rect});
    }
  };
  await phone.waitForState('the start scene', (s) => s.scene === 0);
  await phone.settledButton('Start');
  await note('start', ['Start', 'Logout']);
  await phone.tapButton('Start');
  await phone.settledButton('StoreSignIn');
  await note('sign-in sheet', ['StoreSignIn', 'StoreCancel']);
  await phone.tapButton('StoreSignIn');
  let s = await phone.waitForState('the game scene', (x) => x.scene === 1 && x.panels);
  for (const read of ['Read', 'Read2']) {
    if (!(await phone.rect(read))) continue;
    await phone.settledButton(read);
    await note('instructions', [read]);
    await phone.tapButton(read);
    await sleep(300);
  }
  s = await phone.waitForState('the game to run', (x) => steerable(x));
  await note('game', ['Pause', 'Boom', 'Boom2']);
  await phone.tapButton('Pause');
  await phone.waitForState('the pause panel', (x) => x.panels.pause);
  await phone.settledButton('Resume');
  await note('pause panel', ['Resume', 'Settings', 'Restart', 'Exit', 'Tutorial']);
  await phone.tapButton('Settings');
  await phone.waitForState('the settings panel', (x) => x.panels.settings);
  await phone.settledButton('CloseSettings');
  await note('settings panel', ['Mute', 'Reset', 'CloseSettings']);
  await phone.tapButton('CloseSettings');
  await phone.waitForState('the pause panel again', (x) => x.panels.pause && !x.panels.settings);
  return seen;
}

const describeRect = (r) =>
  `${r.step}: ${r.name} ${r.width.toFixed(1)} x ${r.height.toFixed(1)} at ` +
  `(${r.x.toFixed(1)}, ${r.y.toFixed(1)})`;

// The screens are independent, each with a browser of its own, so they run side by side;
// the checks of one screen run one after another, in order.
describe('every screen', {concurrency: true}, () => {
  for (const device of PORTRAIT) {
    describe(`on ${device}`, {concurrency: false}, () => {
      let phone, buttons = [];
      const [w, h] = device.split('x').map(Number);

      before(async () => {
        phone = await openSession({device});
      });
      after(async () => {
        if (phone) await phone.close();
      });

      test('the canvas fills the window at the device\'s pixels', async () => {
        await phone.open();
        const s = await phone.waitForState('the start scene', (x) => x.scene === 0);
        assert.deepEqual([s.screen.width, s.screen.height],
                         [w * phone.ratio, h * phone.ratio]);
        assert.equal(s.screen.pixelsPerPoint, phone.ratio, 'the engine knows the pixel ratio');
        assert.deepEqual(s.screen.safeArea, {left: 0, right: 0, top: 0, bottom: 0});
        assert.equal(s.screen.away, false);
        assert.equal(await phone.evaluate('document.scrollingElement.scrollHeight'), h,
                     'nothing scrolls');
        const shot = await phone.screenshot(`web-start-${device}.png`);
        assert.ok(near(shot.pixel(Math.round(shot.width / 2), shot.height - 3), [0x0e, 0x15, 0x26]),
                  'the theme\'s background reaches the bottom edge');
      });

      test('every button of a first game lies on the screen', async () => {
        buttons = await meetEveryButton(phone);
        for (const name of ['Start', 'StoreSignIn', 'Pause', 'Resume', 'Settings', 'Mute'])
          assert.ok(buttons.some((b) => b.name === name), `${name} was met`);
        for (const b of buttons) {
          assert.ok(b.x - b.width / 2 >= -0.5 && b.x + b.width / 2 <= w + 0.5 &&
                    b.y - b.height / 2 >= -0.5 && b.y + b.height / 2 <= h + 0.5,
                    `${describeRect(b)} lies within ${w} x ${h}`);
        }
        await phone.screenshot(`web-pause-${device}.png`);
      });

      test(`every touch target is at least ${MIN_TARGET} CSS px both ways`, () => {
        assert.ok(buttons.length > 0, 'the buttons were measured');
        const small = buttons.filter((b) => b.ownWidth < MIN_TARGET - 0.01 ||
                                            b.ownHeight < MIN_TARGET - 0.01);
        assert.deepEqual(small.map(describeRect), []);
      });

      // A notch at the top and a home indicator at the bottom, as an iPhone has them.
      const insets = {top: 47, bottom: 34, left: 0, right: 0};
      test('the engine is told the safe area of a notched screen', async () => {
        await phone.cdp.send('Emulation.setSafeAreaInsetsOverride', {insets});
        const s = await phone.waitForState('the insets to arrive',
                                           (x) => x.screen.safeArea.top > 0);
        const px = phone.ratio;
        assert.deepEqual(s.screen.safeArea, {left: 0, right: 0, top: insets.top * px,
                                             bottom: insets.bottom * px});
      });

      test('the buttons keep inside the safe area', async () => {
        await phone.tapButton('Resume');
        await phone.waitForState('the game to run', (x) => !x.panels.pause);
        await sleep(300);
        const inside = [];
        for (const name of ['Pause', 'Boom', 'Boom2']) {
          const b = await phone.button(name);
          inside.push([name, b.y - b.height / 2 >= insets.top - 0.5 &&
                             b.y + b.height / 2 <= h - insets.bottom + 0.5]);
        }
        assert.deepEqual(inside.filter(([, ok]) => !ok), []);
      });

      test('the page reported no errors', () => {
        assert.deepEqual(phone.errors, []);
      });
    });
  }

  describe(`held sideways (${SIDEWAYS})`, {concurrency: false}, () => {
    let phone;
    before(async () => {
      phone = await openSession({device: SIDEWAYS});
    });
    after(async () => {
      if (phone) await phone.close();
    });

    const upright = (p) => p.evaluate(`(() => {
      const e = document.getElementById('upright');
      const r = e.getBoundingClientRect();
      return {shown: getComputedStyle(e).display !== 'none', width: r.width, height: r.height,
              text: e.innerText};
    })()`);

    test('a phone held sideways is asked to turn upright, and the game waits', async () => {
      await phone.open();
      const screen = await upright(phone);
      assert.equal(screen.shown, true);
      assert.deepEqual([screen.width, screen.height], [844, 390], 'it covers the whole screen');
      assert.match(screen.text, /Turn your phone upright/);
      const s = await phone.waitForState('the start scene', (x) => x.scene === 0);
      assert.doesNotMatch((await upright(phone)).text, /paused/,
                          'no game runs on the title screen, so none is said to be paused');
      assert.equal(s.screen.away, true, 'the game is held');
      // A tap lands on the upright screen, not on the game behind it.
      const play = await phone.rect('Start');
      if (play) await phone.page.touchscreen.tap(play.x, play.y);
      await sleep(600);
      assert.equal((await phone.state()).scene, 0, 'nothing behind the screen was pressed');
      await phone.screenshot('web-sideways.png');
    });

    test('turning a phone sideways mid-game pauses it, and turning back loses nothing',
         async () => {
      await phone.page.setViewportSize({width: 390, height: 844});
      await phone.waitForState('the game to be reachable', (x) => !x.screen.away);
      assert.equal((await upright(phone)).shown, false);
      await phone.play({playing: true});
      const before = await phone.waitForState('a piece to steer', steerable);

      await phone.page.setViewportSize({width: 844, height: 390});
      const held = await phone.waitForState('the pause', (x) => x.panels.pause && x.screen.away);
      assert.equal((await upright(phone)).shown, true);
      assert.match((await upright(phone)).text, /Your game is paused/);
      assert.equal(held.timeScale, 0);
      await sleep(500);
      const later = await phone.state();
      assert.equal(later.time, held.time, 'the game clock stands still while sideways');

      await phone.page.setViewportSize({width: 390, height: 844});
      const back = await phone.waitForState('the game to come back', (x) => !x.screen.away);
      assert.equal((await upright(phone)).shown, false);
      assert.equal(back.panels.pause, true, 'the game waits on its pause panel');
      for (const key of ['levelNum', 'boomNum', 'boom2Num', 'volume'])
        assert.equal(back.progress[key], before.progress[key], key);
      assert.equal(back.game.score, before.game.score);
      assert.deepEqual(back.wells, before.wells);
      assert.equal(back.piece.template, before.piece.template, 'the same piece goes on falling');
      await phone.tapButton('Resume');
      await phone.waitForState('the game to run again',
                               (x) => !x.panels.pause && x.timeScale === 1);
    });

    test('the page reported no errors', () => {
      assert.deepEqual(phone.errors, []);
    });
  });
});
