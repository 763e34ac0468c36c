// Every finger, on every portrait size: a second finger that becomes the first touch starts a
// gesture of its own (its small moves move nothing, however far it is from where the first
// finger began), a touch that the system cancels is no tap for the hub or the piece, and none
// of this leaves a complaint in the console (the page cancels only what may be cancelled); a
// pinch and a double tap zoom nothing.
'use strict';

const assert = require('node:assert/strict');
const {after, before, describe, test} = require('node:test');

const {PORTRAIT, columns, openSession, sleep, steerable} = require('./support.js');

const turnSounds = (s) => s.audio.sounds.filter((x) => x.path === 'Music/XuanZhuan').length;

// The sizes are independent, each with a browser of its own, so they run side by side; the
// checks at one size run one after another, in order.
describe('every portrait size', {concurrency: true}, () => {
  for (const device of PORTRAIT) {
    describe(`on ${device}`, {concurrency: false}, () => {
      let phone;
      const [w, h] = device.split('x').map(Number);

      before(async () => {
        phone = await openSession({device});
        await phone.open();
        await phone.play({playing: true});
      });
      after(async () => {
        if (phone) await phone.close();
      });

      test('a second finger that becomes the first touch begins its own gesture', async () => {
        const s0 = await phone.waitForState('a piece to steer', steerable);
        const from = columns(s0.piece.cells), plane = s0.spawner.plane;
        await phone.state();  // hands out the sounds so far
        // The first finger rests, long enough not to be a tap; a second one goes down far from
        // it, on the side where the piece has room to move; the first lifts; the second moves
        // 2 px, then lifts, late. Measured from the first finger's start, that would be a swipe.
        const side = Math.max(...from) < 4 ? 1 : -1;
        const a = {x: w * (0.5 - 0.2 * side), y: h * 0.3, id: 1};
        const b = {x: w * (0.5 + 0.2 * side), y: h * 0.3, id: 2};
        await phone.touch('touchStart', [a]);
        await sleep(100);
        await phone.touch('touchStart', [a, b]);
        await sleep(200);
        await phone.touch('touchEnd', [a]);  // the first finger lifts
        await sleep(100);
        for (const dx of [1, 2]) {
          await phone.touch('touchMove', [{...b, x: b.x + side * dx}]);
          await sleep(50);
        }
        await sleep(250);
        await phone.touch('touchEnd', []);
        await sleep(200);
        const s1 = await phone.state();
        assert.equal(s1.piece.template, s0.piece.template, 'still the same piece');
        assert.deepEqual(columns(s1.piece.cells), from, 'a 2 px move moves no column');
        assert.equal(s1.spawner.plane, plane, 'and turns nothing');
        assert.equal(turnSounds(s1), 0);
      });

      test('a touch the system cancels is no tap', async () => {
        const s0 = await phone.waitForState('a piece to steer', steerable);
        await phone.state();
        await phone.touch('touchStart', [{x: w / 2, y: h * 0.3, id: 3}]);
        await phone.touch('touchCancel', []);
        await sleep(400);
        const s1 = await phone.state();
        assert.equal(s1.spawner.plane, s0.spawner.plane, 'the hub does not turn');
        assert.equal(turnSounds(s1), 0, 'the piece gives no spin reaction');
        // The next real tap still turns the hub.
        await phone.page.touchscreen.tap(w / 2, h * 0.3);
        const s2 = await phone.waitForState('a tap to turn the hub',
                                            (x) => x.spawner.plane !== s0.spawner.plane);
        assert.equal(s2.spawner.plane, s0.spawner.plane === 1 ? 4 : s0.spawner.plane - 1);
      });

      // The page lets the player zoom (no user-scalable=no), so it is the game's own touch
      // handling and touch-action that keep a pinch or a double tap on the game from zooming
      // it; the same pinch zooms a plain page five times here.
      test('a pinch and a double tap on the game zoom nothing', async () => {
        const y = h * 0.45;
        await phone.touch('touchStart', [{x: w / 2 - 15, y, id: 5}, {x: w / 2 + 15, y, id: 6}]);
        for (let i = 1; i <= 10; ++i) {
          await sleep(30);
          await phone.touch('touchMove', [{x: w / 2 - 15 - i * 12, y, id: 5},
                                          {x: w / 2 + 15 + i * 12, y, id: 6}]);
        }
        await phone.touch('touchEnd');
        await phone.page.touchscreen.tap(w / 2, y);
        await sleep(80);
        await phone.page.touchscreen.tap(w / 2, y);
        await sleep(500);
        const view = await phone.evaluate('[visualViewport.scale, scrollX, scrollY]');
        assert.deepEqual(view, [1, 0, 0], 'the page is neither zoomed nor scrolled');
      });

      test('the console stays clean', async () => {
        // A swipe and a cancel more, then the console: nothing cancelled that cannot be.
        await phone.swipe(w / 2, h * 0.3, w / 2 + 5, h * 0.3 + 5, {steps: 3, ms: 60});
        await phone.touch('touchStart', [{x: w / 2, y: h * 0.3, id: 4}]);
        await phone.touch('touchMove', [{x: w / 2 + 3, y: h * 0.3, id: 4}]);
        await phone.touch('touchCancel', []);
        await sleep(300);
        assert.deepEqual(phone.errors, []);
        assert.deepEqual(phone.console.filter((m) => /cancel/i.test(m.text)), []);
      });
    });
  }
});
