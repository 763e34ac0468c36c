// Debian's Chromium, found on PATH (or $CHROMIUM), for the web page's measurements.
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

module.exports = {findChromium};
