// The browser plays the same game as the desktop, frame for frame: the scenario runner compiled
// to WebAssembly (build/web/runner-test, a test-only program, never part of the page in
// build/web/site) runs scenarios/long_game.jsonl in Debian's Chromium, and what it prints, byte
// for byte, must hash to the value that tests/app/determinism_test.cpp pins for the test suite
// and the headless runner (64-bit FNV-1a of the whole output: every dump key of every dump).
// Run: node tests/web/determinism.test.js (./test does, after building the web preset).
//
// When the game changes on purpose, the hash changes in every build alike: update it as the
// comment above kLongGameHash in tests/app/determinism_test.cpp says, here and there. A hash
// that changes here only is a fault of the WebAssembly build (floating point, the standard
// library), never a reason to update; the output is then kept in artifacts/long_game.web.jsonl,
// to compare with `./play run scenarios/long_game.jsonl`.
'use strict';

const assert = require('node:assert/strict');
const {after, before, test} = require('node:test');
const fs = require('node:fs');
const path = require('node:path');

const {chromium} = require('playwright-core');
const {serve} = require('../../scripts/serve.js');
const {ARTIFACTS, ROOT, findChromium} = require('./support.js');

const RUNNER = process.env.CW_WEB_RUNNER || path.join(ROOT, 'build', 'web', 'runner-test');
const LONG_GAME = path.join(ROOT, 'scenarios', 'long_game.jsonl');
const LONG_GAME_HASH = 0xb930abd157d8f8b5n;  // the same as kLongGameHash of the C++ test

let server, browser, page;
const pageErrors = [];

function fnv1a64(bytes) {
  let h = 0xcbf29ce484222325n;
  for (const b of bytes) h = BigInt.asUintN(64, (h ^ BigInt(b)) * 0x100000001b3n);
  return h;
}

const hex = (h) => '0x' + h.toString(16).padStart(16, '0');

// Runs a scenario in the page; the output comes back as its exact bytes.
async function run(script, seed = 1) {
  const r = await page.evaluate(([s, n]) => window.crosswellRunner.run(s, n), [script, seed]);
  return {status: r.status, out: Buffer.from(r.out, 'base64'), err: r.err};
}

before(async () => {
  assert.ok(fs.existsSync(path.join(RUNNER, 'index.html')),
            `no built runner in ${RUNNER}: cmake --preset web && cmake --build --preset web`);
  server = await serve(RUNNER, {port: 0, host: '127.0.0.1'});
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: !root,  // Chromium will not start sandboxed as root
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync']
              .concat(root ? ['--no-sandbox'] : []),
  });
  page = await browser.newPage();
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.evaluate(() => window.crosswellRunner.ready);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

test('the browser plays the long game as the desktop does', async () => {
  const r = await run(fs.readFileSync(LONG_GAME, 'utf8'));
  assert.equal(r.status, 0, r.err);
  const dumps = r.out.toString('utf8').split('\n').filter((line) => line.length > 0);
  assert.equal(dumps.length, 205, 'one line for every dump of the scenario');
  const h = fnv1a64(r.out);
  if (h !== LONG_GAME_HASH) {
    fs.mkdirSync(ARTIFACTS, {recursive: true});
    fs.writeFileSync(path.join(ARTIFACTS, 'long_game.web.jsonl'), r.out);
  }
  assert.equal(hex(h), hex(LONG_GAME_HASH),
               'the output differs from the desktop\'s; it is in artifacts/long_game.web.jsonl');
  assert.deepEqual(pageErrors, []);
});

test('the pinned hash is the one of the C++ test', () => {
  const source = fs.readFileSync(path.join(ROOT, 'tests', 'app', 'determinism_test.cpp'), 'utf8');
  const m = source.match(/constexpr uint64_t kLongGameHash = (0x[0-9a-fA-F]+);/);
  assert.ok(m, 'tests/app/determinism_test.cpp pins kLongGameHash');
  assert.equal(hex(BigInt(m[1])), hex(LONG_GAME_HASH));
});

test('a fault of a script stops the run in the browser as on the desktop', async () => {
  const r = await run('{"op":"dump"}\n{op: step}\n{"op":"dump"}\n');
  assert.equal(r.status, 2);
  assert.match(r.err, /:2: the line is not valid JSON/);
  assert.equal(r.out.toString('utf8').split('\n').filter(Boolean).length, 1, 'the first dump only');
});
