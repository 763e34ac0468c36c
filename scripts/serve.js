#!/usr/bin/env node
// A small static file server for the built web page (build/web/site): the right types for
// WebAssembly, the manifest and the service worker, gzip for what compresses, and validators
// (ETag, answered with 304) under `Cache-Control: no-cache`, so a browser always asks and moves
// a file again only when it changed; HEAD and single byte ranges as static servers answer them.
// It serves only regular files that resolve inside the folder (a link that leads out of it is
// not followed), answers a bad request with 400 or 404 and goes on serving. Loopback only by
// default: a service worker needs a secure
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

// The file that a request's path names under `real` (the served folder, its links resolved):
// a regular file whose real path lies inside the folder, or null. A link that leads out of the
// folder is not followed; a path with a NUL byte names nothing.
async function resolveFile(real, name) {
  if (name.includes('\0')) return null;
  const file = path.join(real, path.normalize(name));
  if (file !== real && !file.startsWith(real + path.sep)) return null;
  let resolved, st;
  try {
    resolved = await fs.promises.realpath(file);
    st = await fs.promises.stat(resolved);
  } catch (e) {
    return null;
  }
  if (!st.isFile() || !resolved.startsWith(real + path.sep)) return null;
  return {file: resolved, st};
}

// The one byte range that a `Range` header asks of a body of `size` bytes: {start, end}
// (inclusive), 'unsatisfiable', or null to send the whole body (no header, another unit, or
// several ranges, which a server may answer whole).
function byteRange(header, size) {
  const m = /^bytes=(\d*)-(\d*)$/.exec((header || '').trim());
  if (!m || (m[1] === '' && m[2] === '')) return null;
  let start, end;
  if (m[1] === '') {
    const suffix = Number(m[2]);
    if (suffix === 0) return 'unsatisfiable';
    start = Math.max(0, size - suffix);
    end = size - 1;
  } else {
    start = Number(m[1]);
    end = m[2] === '' ? size - 1 : Math.min(Number(m[2]), size - 1);
    if (m[2] !== '' && Number(m[2]) < start) return null;  // not a valid range: ignored
  }
  if (!Number.isSafeInteger(start) || start >= size) return 'unsatisfiable';
  return {start, end};
}

// Serves `root` on host:port (port 0: any free one); resolves to the listening server.
// `onResponse(record)`, when given, hears of every response: {path, status, bytes} with the
// bytes written for it (status line, headers and body).
// Only regular files that resolve inside `root` are served; anything else is 404, a request
// that cannot name a file 400, and a fault in one request never stops the server.
function serve(root, {port = 8080, host = '127.0.0.1', onResponse = null} = {}) {
  const real = fs.realpathSync(path.resolve(root));
  const plain = (res, status, text, headers = {}) => {
    if (res.headersSent) {
      res.destroy();
      return;
    }
    res.writeHead(status, {'Content-Type': 'text/plain', ...headers}).end(text + '\n');
  };
  async function answer(req, res) {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch (e) {
      plain(res, 400, 'bad request');
      return;
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      plain(res, 405, 'method not allowed', {'Allow': 'GET, HEAD'});
      return;
    }
    if (name.includes('\0') || !name.startsWith('/')) {
      plain(res, 400, 'bad request');
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const found = await resolveFile(real, name);
    if (!found) {
      plain(res, 404, 'not found');
      return;
    }
    let entry;
    try {
      entry = load(found.file, found.st);
    } catch (e) {
      plain(res, 500, 'cannot read');
      return;
    }
    const headers = {
      'Content-Type': TYPES[path.extname(found.file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'ETag': entry.etag,
      'Accept-Ranges': 'bytes',
      'X-Content-Type-Options': 'nosniff',
    };
    if (entry.gzip) headers['Vary'] = 'Accept-Encoding';
    const match = (req.headers['if-none-match'] || '').split(/\s*,\s*/);
    if (match.includes(entry.etag) || match.includes('W/' + entry.etag)) {
      res.writeHead(304, headers).end();
      return;
    }
    // A range is of the file's own bytes; If-Range with another validator asks for all of it.
    const ifRange = req.headers['if-range'];
    const range = ifRange !== undefined && ifRange !== entry.etag
      ? null : byteRange(req.headers['range'], entry.bytes.length);
    if (range === 'unsatisfiable') {
      res.writeHead(416, {...headers, 'Content-Range': `bytes */${entry.bytes.length}`}).end();
      return;
    }
    let body = entry.bytes;
    let status = 200;
    if (range) {
      body = entry.bytes.subarray(range.start, range.end + 1);
      headers['Content-Range'] = `bytes ${range.start}-${range.end}/${entry.bytes.length}`;
      status = 206;
    } else if (entry.gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      headers['Content-Encoding'] = 'gzip';
      body = entry.gzip;
    }
    headers['Content-Length'] = body.length;
    res.writeHead(status, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  }
  const server = http.createServer((req, res) => {
    if (onResponse) {
      const before = req.socket.bytesWritten;
      res.on('finish', () => onResponse({path: req.url, status: res.statusCode,
                                         bytes: req.socket.bytesWritten - before}));
    }
    answer(req, res).catch(() => plain(res, 500, 'server fault'));
  });
  // A request that is not HTTP at all gets its 400 and the connection ends; the server goes on.
  server.on('clientError', (err, socket) => {
    if (socket.writable && !socket.destroyed) socket.end('HTTP/1.1 400 Bad Request\r\n\r\n');
    else socket.destroy();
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
