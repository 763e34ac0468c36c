#!/usr/bin/env node
// A small static file server for the built web page (build/web/site): the right types for
// WebAssembly, the manifest and the service worker, gzip for what compresses, and validators
// (ETag, answered with 304) under `Cache-Control: no-cache`, so a browser always asks and moves
// a file again only when it changed. Loopback only by default: a service worker needs a secure
// context, which plain HTTP is only on 127.0.0.1 and localhost (docs/web.md says how to host the
// page elsewhere, over HTTPS). Enough for playing and testing on this machine.
//   node scripts/serve.js [DIR] [--port N] [--host ADDRESS]    (default: build/web/site, 8080)
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
};
const COMPRESSIBLE = new Set(['.html', '.js', '.wasm', '.json', '.webmanifest', '.svg', '.data']);

// What a file's last read gave, by path: kept while its size and time stay.
const files = new Map();

function load(file, st) {
  const known = files.get(file);
  if (known && known.size === st.size && known.mtimeMs === st.mtimeMs) return known;
  const bytes = fs.readFileSync(file);
  const entry = {
    size: st.size,
    mtimeMs: st.mtimeMs,
    bytes,
    etag: `"${crypto.createHash('sha256').update(bytes).digest('base64url').slice(0, 27)}"`,
    gzip: COMPRESSIBLE.has(path.extname(file)) ? zlib.gzipSync(bytes, {level: 9}) : null,
  };
  files.set(file, entry);
  return entry;
}

// Serves `root` on host:port (port 0: any free one); resolves to the listening server.
// `onResponse(record)`, when given, hears of every response: {path, status, bytes} with the
// bytes written for it (status line, headers and body).
function serve(root, {port = 8080, host = '127.0.0.1', onResponse = null} = {}) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    if (onResponse) {
      const before = req.socket.bytesWritten;
      res.on('finish', () => onResponse({path: req.url, status: res.statusCode,
                                         bytes: req.socket.bytesWritten - before}));
    }
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, {'Allow': 'GET, HEAD'}).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(base, path.normalize(name));
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
        return;
      }
      let entry;
      try {
        entry = load(file, st);
      } catch (e) {
        res.writeHead(500, {'Content-Type': 'text/plain'}).end('cannot read\n');
        return;
      }
      const headers = {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        'ETag': entry.etag,
        'X-Content-Type-Options': 'nosniff',
      };
      if (entry.gzip) headers['Vary'] = 'Accept-Encoding';
      const match = (req.headers['if-none-match'] || '').split(/\s*,\s*/);
      if (match.includes(entry.etag) || match.includes('W/' + entry.etag)) {
        res.writeHead(304, headers).end();
        return;
      }
      let body = entry.bytes;
      if (entry.gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        headers['Content-Encoding'] = 'gzip';
        body = entry.gzip;
      }
      headers['Content-Length'] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = {serve};

if (require.main === module) {
  const args = process.argv.slice(2);
  let root = path.join(__dirname, '..', 'build', 'web', 'site');
  let port = 8080, host = '127.0.0.1';
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--port') port = Number(args[++i]);
    else if (args[i] === '--host') host = args[++i];
    else root = args[i];
  }
  if (!fs.existsSync(path.join(root, 'index.html'))) {
    console.error(`serve.js: no index.html in ${root} (build the web preset first)`);
    process.exit(2);
  }
  serve(root, {port, host}).then((server) => {
    const a = server.address();
    const shown = a.address === '0.0.0.0' || a.address === '::' ? host : a.address;
    console.log(`Crosswell is served at http://${shown}:${a.port}/  (Ctrl-C stops it)`);
    if (!['127.0.0.1', 'localhost', '::1'].includes(host))
      console.log('Over plain HTTP beyond this machine the page plays, but browsers allow no ' +
                  'service worker there: it is neither installable nor offline (docs/web.md).');
  }, (err) => {
    console.error(`serve.js: cannot listen on ${host}:${port}: ${err.message}`);
    process.exit(1);
  });
  process.on('SIGINT', () => process.exit(0));
  process.on('SIGTERM', () => process.exit(0));
}
