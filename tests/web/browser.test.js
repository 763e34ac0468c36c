// Browser tests of the web page, one player's journey on a phone (390 x 844, device scale
// factor 2): the start scene, signing in, the sound, taps and swipes, pausing, hiding, a reload
// that keeps progress, the mouse and Escape. The other files test every screen size, every
// finger, the offline page, the browser's hazards and the figures. Shared machinery:
// tests/web/support.js.
// Run: node --test --test-concurrency=1 tests/web/ (./test does, after building the web preset).
'use strict';

const assert = require('node:assert/strict');
const {after, before, test} = require('node:test');

const {DEVICES, columns, figureBook, near, openSession, sleep, steerable} =
    require('./support.js');

// The journey's phone keeps the scale factor 2 of the first version of these tests, so the
// screenshot's pixels are CSS pixels x 2.
DEVICES['390x844@2'] = {...DEVICES['390x844'], deviceScaleFactor: 2};

let phone;
const book = figureBook('journey');

before(async () => {
  phone = await openSession({device: '390x844@2'});
});

after(async () => {
  if (phone) await phone.close();
  const f = book.figures;
  book.write([`load to first frame: ${f.firstFrameMs} ms (page clock), ${f.openMs} ms (test clock)`,
              `sounds made by the worker in ${f.soundsMs} ms`,
              `frame rate in headless Chromium (software WebGL): ${f.fps} frames/s`]);
});

test('the start scene draws on a sharp full-window canvas', async () => {
  book.figures.openMs = await phone.open();
  book.figures.firstFrameMs = Math.round(await phone.evaluate('window.crosswell.firstFrameMs'));
  book.figures.soundsMs = Math.round((await phone.evaluate('window.crosswell.sounds()')).ms);
  const start = await phone.waitForState('the start scene', (x) => x.scene === 0);
  assert.deepEqual([start.screen.width, start.screen.height, start.screen.pixelRatio],
                   [780, 1688, 2], 'the canvas has the window\'s size x devicePixelRatio');
  assert.equal(await phone.evaluate('document.scrollingElement.scrollHeight'), 844, 'nothing scrolls');
  // What the player sees: the theme's background at the bottom, the Play button in the accent
  // colour with its label drawn on it.
  const shot = await phone.screenshot('web-start.png');
  assert.equal(shot.width, 780, 'the screenshot has device pixels');
  assert.ok(near(shot.pixel(390, 1680), [0x0e, 0x15, 0x26]), `background ${shot.pixel(390, 1680)}`);
  const play = await phone.button('Start');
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
  const start = await phone.state();
  assert.equal(start.account.state, 'loggedOut');
  await phone.tapButton('Start');
  await phone.button('StoreSignIn');  // the local store's sheet
  await phone.tapButton('StoreSignIn');
  // Level 1 opens with the instructions, the game held until they are read.
  const s = await phone.waitForState('the game scene with its instructions',
                               (x) => x.scene === 1 && x.panels && x.panels.instructions);
  assert.equal(s.progress.levelNum, 1);
  assert.equal(s.timeScale, 0);
  await phone.tapButton('Read');
  await phone.waitForState('the game to run', (x) => !x.panels.instructions && x.timeScale === 1);
});

// Headless Chromium lets sound start without a gesture by default; robust.test.js plays by the
// phone rule, where the first touch starts it.
test('the sound runs and the music plays', async () => {
  await phone.waitFor('the sound to run', 'window.crosswell.audio() === "running"');
  const s = await phone.state();
  assert.equal(s.audio.music.clip, 'Music/BGM2');
  assert.equal(s.audio.music.playing, true);
});

test('a tap turns the hub to the next well', async () => {
  const before = await phone.waitForState('a piece to steer', (s) => steerable(s) &&
                                    s.spawner.plane === 4);
  assert.equal(before.spawner.plane, 4);
  await phone.page.touchscreen.tap(195, 300);
  await phone.waitForState('the hub to turn to plane 3', (s) => s.spawner.plane === 3);
});

test('a sideways swipe moves the piece one column', async () => {
  const s0 = await phone.waitForState('a piece to steer', steerable);
  const from = columns(s0.piece.cells);
  // Towards the side with room: one column for every thirteenth of the width, so 1.5
  // thirteenths moves it once.
  const step = Math.max(...from) < 4 ? 1 : -1;
  const dx = step * 1.5 * 390 / 13;
  await phone.swipe(195 - dx / 2, 250, 195 + dx / 2, 250);
  const s1 = await phone.waitForState('the piece to move', (s) => s.piece &&
                                s.piece.template === s0.piece.template &&
                                columns(s.piece.cells).join() !== from.join());
  assert.deepEqual(columns(s1.piece.cells), from.map((x) => x + step));
  await phone.screenshot('web-game.png');
});

test('a downward swipe drops the piece', async () => {
  await phone.waitForState('a piece to steer', steerable);
  await phone.swipe(195, 200, 195, 200 + 2 * 844 / 13, {steps: 6, ms: 150});
  const s = await phone.waitForState('the drop', (x) => x.piece && x.piece.speed === 40);
  assert.equal(s.piece.trails, true, 'the dropping blocks leave trails');
});

test('frame rate while a game runs (reported)', async () => {
  const a = await phone.state();
  const t0 = Date.now();
  await sleep(2000);
  const b = await phone.state();
  book.figures.fps = Math.round((b.frame - a.frame) * 10000 / (Date.now() - t0)) / 10;
  assert.ok(b.frame > a.frame, 'frames go on');
});

test('the pause button pauses the game', async () => {
  await phone.tapButton('Pause');
  const s = await phone.waitForState('the pause panel', (x) => x.panels.pause);
  assert.equal(s.timeScale, 0);
  assert.equal(s.game.gamePause, true);
});

test('hiding the page pauses a running game', async () => {
  await phone.tapButton('Resume');
  await phone.waitForState('the game to run', (s) => !s.panels.pause && s.timeScale === 1);
  await phone.setHidden(true);
  const s = await phone.waitForState('the pause on hiding', (x) => x.panels.pause);
  assert.equal(s.timeScale, 0);
  await phone.setHidden(false);
});

test('a reload keeps the level and the mute setting', async () => {
  await phone.waitForState('the pause panel', (s) => s.panels.pause);
  await phone.tapButton('Settings');
  await phone.waitForState('the settings panel', (s) => s.panels.settings);
  await phone.tapButton('Mute');
  const muted = await phone.waitForState('the sound to go off', (s) => s.progress.volume === 0);
  const level = muted.progress.levelNum;
  // The save goes to the browser's storage asynchronously: wait until it is written.
  await phone.waitFor('the save to reach the browser storage',
                      '(st => st && st.writes > 0 && !st.pending)(window.crosswell.storage())');

  await phone.open();
  const s = await phone.play();
  assert.equal(s.progress.volume, 0, 'still muted after the reload');
  assert.equal(s.progress.levelNum, level, 'the saved level');
  assert.equal(s.audio.music.volume, 0, 'the music plays muted');
});

test('a mouse click presses buttons, as in a desktop browser', async () => {
  await phone.waitForState('the instructions', (s) => s.panels.instructions);
  await sleep(1000);  // mouse events right after a touch are that touch's own
  const read = await phone.button('Read');
  await phone.page.mouse.click(read.x, read.y);
  await phone.waitForState('the game to run', (s) => !s.panels.instructions && s.timeScale === 1);
});

test('a right-click turns the hub as on the desktop, and no menu opens over the game',
     async () => {
  const before = await phone.waitForState('a piece to steer', steerable);
  await phone.evaluate(`(() => {
    window.cwMenus = [];
    window.addEventListener('contextmenu', (e) => window.cwMenus.push(e.defaultPrevented));
  })()`);
  await phone.page.mouse.click(195, 300, {button: 'right'});
  const next = {4: 3, 3: 2, 2: 1, 1: 4}[before.spawner.plane];
  await phone.waitForState(`the hub to turn to plane ${next}`, (s) => s.spawner.plane === next);
  assert.deepEqual(await phone.evaluate('window.cwMenus'), [true],
                   'the browser\'s own menu was kept closed');
});

test('Escape pauses and resumes', async () => {
  await phone.page.keyboard.press('Escape');
  await phone.waitForState('the pause panel', (s) => s.panels.pause && s.timeScale === 0);
  await sleep(500);
  await phone.page.keyboard.press('Escape');
  await phone.waitForState('the game to run again', (s) => !s.panels.pause && s.timeScale === 1);
});

test('the page reported no errors, and every save was written', () => {
  assert.deepEqual(phone.errors, []);
  assert.deepEqual(phone.gameLog.filter((line) => /not saved|cannot|unreadable/.test(line)), []);
});
