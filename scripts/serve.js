#!/usr/bin/env node
// A small static file server for the built web page (build/web/site): plain files, the right
// types for WebAssembly and the asset bundle, no caching, loopback only. Enough for playing and
// testing on this machine; a real host serves the same folder with any web server.
//   node scripts/serve.js [DIR] [--port N] [--host ADDRESS]    (default: build/web/site, 8080)
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
};

// Serves `root` on host:port (port 0: any free one); resolves to the listening server.
function serve(root, {port = 8080, host = '127.0.0.1'} = {}) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch (e) {
      res.writeHead(400).end();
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
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size,
        'Cache-Control': 'no-cache',
      });
      if (req.method === 'HEAD') {
        res.end();
        return;
      }
      fs.createReadStream(file).pipe(res);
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
    console.log(`Crosswell is served at http://${a.address}:${a.port}/  (Ctrl-C stops it)`);
  }, (err) => {
    console.error(`serve.js: cannot listen on ${host}:${port}: ${err.message}`);
    process.exit(1);
  });
  process.on('SIGINT', () => process.exit(0));
  process.on('SIGTERM', () => process.exit(0));
}
