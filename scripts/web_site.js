#!/usr/bin/env node
// Finishes the built web page in SITE_DIR (build/web/site) once emscripten has written the game
// (index.html, index.js, index.wasm) and the sound worker (sounds.js, sounds.wasm): adds the
// mix's limiter (limiter.js, an AudioWorklet module), the icons (made from the game's one icon
// source by tools/gen_icons and kept in assets/icons), the licence and the notices of what the
// page is built from (LICENSE.txt, NOTICES.txt), writes the web app manifest, stamps the build's version into
// index.html (its crosswell-build meta tag and the script's ?v=), and writes the service worker
// sw.js (from src/app/web_sw.js) with the list of the build's files and their SHA-256 digests.
// The version is a digest of the files themselves, so the same sources give the same version,
// and running this again on a finished folder changes nothing.
//   node scripts/web_site.js SITE_DIR
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const ROOT = path.join(__dirname, '..');
const ICON_DIR = path.join(ROOT, 'assets', 'icons');
const SW_TEMPLATE = path.join(ROOT, 'src', 'app', 'web_sw.js');
const LIMITER = path.join(ROOT, 'src', 'backend', 'web_limiter.js');  // an AudioWorklet module
const MODULES = ['index.js', 'index.wasm', 'sounds.js', 'sounds.wasm', 'limiter.js'];

// Every icon the page uses, from assets/icons: `maskable` icons fill their square and keep the
// picture inside the middle 80 % circle that launchers may cut out; the others are a rounded
// tile on clear.
const ICONS = [
  {file: 'icon-32.png', from: 'crosswell-32.png', size: 32, maskable: false},
  // apple-touch-icon: iOS rounds it itself
  {file: 'icon-180.png', from: 'crosswell-maskable-180.png', size: 180, maskable: true},
  {file: 'icon-192.png', from: 'crosswell-192.png', size: 192, maskable: false},
  {file: 'icon-512.png', from: 'crosswell-512.png', size: 512, maskable: false},
  {file: 'icon-maskable-512.png', from: 'crosswell-maskable-512.png', size: 512, maskable: true},
];
// What the page is offered under, and the notices of what it is built from: documents beside
// the page, not part of the build the service worker keeps for playing offline.
const LEGAL = [
  {file: 'LICENSE.txt', from: path.join(ROOT, 'LICENSE')},
  {file: 'NOTICES.txt', from: path.join(ROOT, 'notices', 'web.txt')},
];

function copyIcons(dir) {
  fs.mkdirSync(dir, {recursive: true});
  for (const icon of ICONS) fs.copyFileSync(path.join(ICON_DIR, icon.from), path.join(dir, icon.file));
  return ICONS;
}

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

const BUILD_META = /(<meta name="crosswell-build" content=")[^"]*(")/;
const SCRIPT_TAG = /(<script async type="text\/javascript" src="index\.js)(?:\?v=[^"]*)?(")/;

// index.html with the version `build` stamped in (or, with 'dev', as emscripten wrote it).
function stampPage(html, build) {
  if (!BUILD_META.test(html) || !SCRIPT_TAG.test(html))
    throw new Error('index.html lacks the crosswell-build meta tag or the index.js script tag');
  return html.replace(BUILD_META, `$1${build}$2`)
      .replace(SCRIPT_TAG, build === 'dev' ? '$1$2' : `$1?v=${build}$2`);
}

function manifest(icons) {
  return {
    id: './',
    name: 'Crosswell',
    short_name: 'Crosswell',
    description: 'A falling-block puzzle round a turning cross of four wells.',
    start_url: './',
    scope: './',
    display: 'standalone',
    orientation: 'portrait',
    background_color: '#0E1526',
    theme_color: '#0E1526',
    categories: ['games'],
    icons: icons.filter((i) => i.size >= 180).map((i) => ({
      src: `icons/${i.file}`,
      sizes: `${i.size}x${i.size}`,
      type: 'image/png',
      purpose: i.maskable ? 'maskable' : 'any',
    })),
  };
}

// Finishes `site`; returns the build's version and its files with their digests.
function finishSite(site) {
  fs.copyFileSync(LIMITER, path.join(site, 'limiter.js'));
  for (const name of ['index.html', ...MODULES])
    if (!fs.existsSync(path.join(site, name))) throw new Error(`no ${name} in ${site}`);
  const icons = copyIcons(path.join(site, 'icons'));
  for (const legal of LEGAL) fs.copyFileSync(legal.from, path.join(site, legal.file));
  fs.writeFileSync(path.join(site, 'manifest.webmanifest'),
                   JSON.stringify(manifest(icons), null, 2) + '\n');

  const names = [...MODULES, 'manifest.webmanifest', ...icons.map((i) => `icons/${i.file}`)];
  const page = stampPage(fs.readFileSync(path.join(site, 'index.html'), 'utf8'), 'dev');
  const parts = names.map((n) => `${n} ${sha256(fs.readFileSync(path.join(site, n)))}`);
  parts.push(`index.html ${sha256(page)}`);
  const build = sha256(parts.sort().join('\n')).slice(0, 16);

  fs.writeFileSync(path.join(site, 'index.html'), stampPage(page, build));
  const files = {};
  for (const n of ['index.html', ...names]) files[n] = sha256(fs.readFileSync(path.join(site, n)));
  const worker = fs.readFileSync(SW_TEMPLATE, 'utf8')
                     .replace("'__CW_BUILD__'", JSON.stringify(build))
                     .replace('__CW_FILES__', JSON.stringify(files, null, 2));
  fs.writeFileSync(path.join(site, 'sw.js'), worker);  // last: the build's stamp that it is done
  return {build, files};
}

module.exports = {finishSite, stampPage};

if (require.main === module) {
  if (process.argv.length !== 3) {
    console.error('usage: web_site.js SITE_DIR');
    process.exit(2);
  }
  try {
    const {build, files} = finishSite(process.argv[2]);
    console.log(`web_site.js: build ${build}, ${Object.keys(files).length} files`);
  } catch (e) {
    console.error(`web_site.js: ${e.message}`);
    process.exit(1);
  }
}
