#!/usr/bin/env node
// Finishes the built web page in SITE_DIR (build/web/site) once emscripten has written the game
// (index.html, index.js, index.wasm) and the sound worker (sounds.js, sounds.wasm): adds the
// mix's limiter (limiter.js, an AudioWorklet module), draws the icons (tools/gen_icons), writes
// the web app manifest, stamps the build's version into
// index.html (its crosswell-build meta tag and the script's ?v=), and writes the service worker
// sw.js (from src/app/web_sw.js) with the list of the build's files and their SHA-256 digests.
// The version is a digest of the files themselves, so the same sources give the same version,
// and running this again on a finished folder changes nothing.
//   node scripts/web_site.js SITE_DIR
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const {writeIcons} = require('../tools/gen_icons/gen_icons.js');

const ROOT = path.join(__dirname, '..');
const SW_TEMPLATE = path.join(ROOT, 'src', 'app', 'web_sw.js');
const LIMITER = path.join(ROOT, 'src', 'backend', 'web_limiter.js');  // an AudioWorklet module
const MODULES = ['index.js', 'index.wasm', 'sounds.js', 'sounds.wasm', 'limiter.js'];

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
  const icons = writeIcons(path.join(site, 'icons'));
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
