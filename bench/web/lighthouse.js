#!/usr/bin/env node
// Lighthouse's scores for the built page (mobile: its emulated phone and throttling) and the
// first frame of a first visit, in Debian's Chromium, against the site served on 127.0.0.1. A
// measurement, not a test: it asserts nothing and prints its figures (also kept in
// artifacts/web-lighthouse.json). Lighthouse is pinned in bench/web/package-lock.json.
//
//   bench/web/run.sh lighthouse [--runs N] [--site DIR]
//
//   --runs N    Lighthouse runs and fresh first visits; medians are printed (default 3)
//   --site DIR  the built site to measure (default build/web/site)
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const ROOT = path.join(__dirname, '..', '..');
const {serve} = require(path.join(ROOT, 'scripts', 'serve.js'));
const {CHROMIUM_FLAGS, asRoot, findChromium, option} = require('./shared.js');

const RUNS = Number(option('--runs', 3));
const SITE = path.resolve(option('--site', path.join(ROOT, 'build', 'web', 'site')));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const FLAGS = [...CHROMIUM_FLAGS, '--mute-audio'];

// One Lighthouse run on a fresh profile: the four categories' scores (0 to 100) and the audits
// of accessibility that fell short.
async function lighthouseRun(url) {
  const {default: lighthouse} = await import('lighthouse');
  const chromeLauncher = await import('chrome-launcher');
  const chrome = await chromeLauncher.launch({chromePath: findChromium(), chromeFlags: FLAGS});
  try {
    const result = await lighthouse(url, {port: chrome.port, output: 'json', logLevel: 'error'});
    const lhr = result.lhr;
    const scores = {};
    for (const [key, category] of Object.entries(lhr.categories))
      scores[key] = Math.round(category.score * 100);
    const short = lhr.categories.accessibility.auditRefs
                      .map((ref) => lhr.audits[ref.id])
                      .filter((a) => a.score !== null && a.score < 1)
                      .map((a) => a.id);
    const metrics = {fcpMs: Math.round(lhr.audits['first-contentful-paint'].numericValue),
                     lcpMs: Math.round(lhr.audits['largest-contentful-paint'].numericValue),
                     tbtMs: Math.round(lhr.audits['total-blocking-time'].numericValue)};
    return {scores, short, metrics};
  } finally {
    await chrome.kill();
  }
}

// The page's own clock on a first visit (a fresh profile, nothing cached): when the first frame
// came, and when the sounds were ready, in milliseconds from the start of the navigation.
async function firstVisit(url) {
  const {chromium} = require('playwright-core');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'crosswell-bench-'));
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: findChromium(), headless: true, chromiumSandbox: !asRoot, args: FLAGS,
    viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
  try {
    const page = context.pages()[0] || await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.crosswell && window.crosswell.firstFrameMs !== null &&
                                     window.crosswell.sounds().done, null, {timeout: 30000});
    return await page.evaluate(() => ({firstFrameMs: Math.round(window.crosswell.firstFrameMs),
                                       soundsMs: Math.round(window.crosswell.sounds().ms)}));
  } finally {
    await context.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

async function main() {
  if (!fs.existsSync(path.join(SITE, 'index.html')))
    throw new Error(`no built page in ${SITE}: cmake --preset web && cmake --build --preset web`);
  const server = await serve(SITE, {port: 0, host: '127.0.0.1'});
  const url = `http://127.0.0.1:${server.address().port}/`;
  try {
    const runs = [], visits = [];
    for (let i = 0; i < RUNS; ++i) {
      runs.push(await lighthouseRun(url));
      visits.push(await firstVisit(url));
    }
    const of = (pick) => median(runs.map(pick));
    const figures = {
      site: SITE, runs: RUNS,
      scores: Object.fromEntries(Object.keys(runs[0].scores).map((k) => [k, of((r) => r.scores[k])])),
      scoreRanges: Object.fromEntries(Object.keys(runs[0].scores).map(
          (k) => [k, [Math.min(...runs.map((r) => r.scores[k])), Math.max(...runs.map((r) => r.scores[k]))]])),
      accessibilityShort: [...new Set(runs.flatMap((r) => r.short))],
      metrics: Object.fromEntries(Object.keys(runs[0].metrics).map((k) => [k, of((r) => r.metrics[k])])),
      firstFrameMs: median(visits.map((v) => v.firstFrameMs)),
      soundsMs: median(visits.map((v) => v.soundsMs)),
      visits,
    };
    console.log(`Lighthouse ${require('lighthouse/package.json').version}, mobile, medians of ${RUNS}:`);
    for (const [k, v] of Object.entries(figures.scores))
      console.log(`  ${k}: ${v} (runs ${figures.scoreRanges[k].join(' to ')})`);
    console.log(`  accessibility audits short of full marks: ${figures.accessibilityShort.join(', ') || 'none'}`);
    console.log(`  first contentful paint ${figures.metrics.fcpMs} ms, largest ${figures.metrics.lcpMs} ms, ` +
                `total blocking ${figures.metrics.tbtMs} ms (simulated phone)`);
    console.log(`First visit, 390 x 844 at 3x, unthrottled: first frame at ${figures.firstFrameMs} ms, ` +
                `sounds ready at ${figures.soundsMs} ms (page clock)`);
    fs.mkdirSync(path.join(ROOT, 'artifacts'), {recursive: true});
    fs.writeFileSync(path.join(ROOT, 'artifacts', 'web-lighthouse.json'),
                     JSON.stringify(figures, null, 2));
  } finally {
    server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
