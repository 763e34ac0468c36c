// What the web page's measurements share: Debian's Chromium, found on PATH (or $CHROMIUM), the
// flags that keep it off the network, and their own command-line options.
'use strict';

const {execFileSync} = require('node:child_process');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
  } catch (e) {
    throw new Error('chromium is not on PATH (scripts/deps.sh web installs it)');
  }
}

const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;

// Headless, off the network, and without the sandbox only when run as root (Chromium will not
// start as root with it).
const CHROMIUM_FLAGS = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                        '--disable-background-networking', '--disable-component-update',
                        '--disable-sync'].concat(asRoot ? ['--no-sandbox'] : []);

// The value after NAME on the command line, or FALLBACK.
function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && process.argv[i + 1] ? process.argv[i + 1] : fallback;
}

module.exports = {CHROMIUM_FLAGS, asRoot, findChromium, option};
