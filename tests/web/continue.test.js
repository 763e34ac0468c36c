// A game on a page that the phone discarded while it was hidden comes back where it was at the
// next entry into the game, paused on its pause panel: the page keeps the game in progress as a
// journal in its persistent storage, written back whenever the page is hidden. Self-contained;
// uses only tests/web/support.js.
'use strict';

const assert = require('node:assert/strict');
const {after, before, test} = require('node:test');

const {openSession} = require('./support.js');

let phone;

before(async () => {
  phone = await openSession();
});

after(async () => {
  if (phone) await phone.close();
});

// What must come back exactly.
const board = (s) => ({wells: s.wells, score: s.game.score, combo: s.game.combo,
                       coefficients: s.game.coefficients, level: s.game.levelNum,
                       piece: s.piece && {template: s.piece.template, cells: s.piece.cells},
                       preview: s.preview && s.preview.template});

test('a page discarded while hidden comes back where it was, paused', async () => {
  await phone.open();
  await phone.play({playing: true});
  await phone.waitForState('a piece to lock',
                           (s) => s.wells && Object.values(s.wells).some((w) => w.length > 0));
  // Hiding writes the journal back: a write that starts after the hide and ends.
  const {writes} = await phone.evaluate('({...window.crosswell.storage()})');
  await phone.setHidden(true);
  const left = await phone.waitForState('the pause on hiding', (s) => s.panels.pause);
  await phone.waitFor('the journal to reach the browser storage',
                      `(st => st.writes > ${writes} && !st.pending)(window.crosswell.storage())`);

  // The page goes without being shown again, and a new one opens.
  await phone.open();
  await phone.enterGame();
  const back = await phone.waitForState('the game back on its pause panel',
                                        (s) => s.scene === 1 && s.panels.pause);
  assert.deepEqual(board(back), board(left));
  assert.equal(back.timeScale, 0);
  assert.equal(back.game.gamePause, true);
  assert.ok(phone.gameLog.some((line) => /the game in progress is back/.test(line)),
            'the log says the game came back');
  assert.deepEqual(phone.errors, []);
});
