// The page's weight: the first load, sounds included, under 400 KB gzipped (a size, so
// asserted). Its pace and what a visit moves are measurements, not tests: bench/web/pace.js
// measures them (docs/benchmarks.md).
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const {test} = require('node:test');

const {SITE} = require('./support.js');

const kb = (n) => Math.round(n / 102.4) / 10;

test('the first load, sounds included, is under 400 KB gzipped', () => {
  const list = fs.readFileSync(path.join(SITE, 'sw.js'), 'utf8').match(/const FILES = (\{[\s\S]*?\});/);
  const files = Object.keys(JSON.parse(list[1]));
  const sizes = files.map((f) => [f, zlib.gzipSync(fs.readFileSync(path.join(SITE, f)),
                                                   {level: 9}).length]);
  const total = sizes.reduce((n, [, size]) => n + size, 0) +
                zlib.gzipSync(fs.readFileSync(path.join(SITE, 'sw.js')), {level: 9}).length;
  assert.ok(!files.some((f) => f.endsWith('.data') || f.endsWith('.wav')),
            'no sound files: the page makes them');
  assert.ok(total < 400 * 1024, `the first load is ${kb(total)} KB gzipped: ` +
            sizes.map(([f, n]) => `${f} ${kb(n)}`).join(', '));
});
