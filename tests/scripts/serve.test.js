// The page's static server (scripts/serve.js) under requests from anyone on the network: only
// regular files that resolve inside its folder are served, links out of it are not followed,
// bad requests get 400 or 404, and it keeps serving whatever it was sent. HEAD and byte ranges
// as static servers answer them. Loopback only, on a port of the system's choosing.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const {after, before, test} = require('node:test');

const {serve} = require('../../scripts/serve.js');

let dir, site, server, port;
const INDEX = '<!doctype html><title>Crosswell</title>' + 'x'.repeat(2000);

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'crosswell-serve-'));
  site = path.join(dir, 'site');
  fs.mkdirSync(path.join(site, 'sub'), {recursive: true});
  fs.writeFileSync(path.join(site, 'index.html'), INDEX);
  fs.writeFileSync(path.join(site, 'sub', 'a.js'), 'let a = 1;\n');
  fs.writeFileSync(path.join(dir, 'secret.txt'), 'outside the folder\n');
  fs.mkdirSync(path.join(dir, 'private'));
  fs.writeFileSync(path.join(dir, 'private', 'passwd'), 'root:x:0:0\n');
  fs.symlinkSync(path.join(dir, 'private'), path.join(site, 'etcdir'));
  fs.symlinkSync(path.join(dir, 'secret.txt'), path.join(site, 'secret.txt'));
  fs.symlinkSync(path.join(site, 'sub', 'a.js'), path.join(site, 'inside.js'));
  execFileSync('mkfifo', [path.join(site, 'fifo')]);
  server = await serve(site, {port: 0, host: '127.0.0.1'});
  port = server.address().port;
});

after(() => {
  server?.close();
  fs.rmSync(dir, {recursive: true, force: true});
});

// One request with the path sent as it stands; resolves to {status, headers, body}.
function request(rawPath, {method = 'GET', headers = {}} = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({host: '127.0.0.1', port, path: rawPath, method, headers,
                              timeout: 5000}, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({status: res.statusCode, headers: res.headers,
                                   body: Buffer.concat(chunks).toString('latin1')}));
    });
    req.on('timeout', () => req.destroy(new Error('no answer in 5 s')));
    req.on('error', reject);
    req.end();
  });
}

// Bytes sent as they stand on a connection of their own; resolves to what came back.
function raw(bytes) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.end(bytes));
    let got = '';
    socket.setTimeout(5000, () => socket.destroy(new Error('no answer in 5 s')));
    socket.on('data', (d) => { got += d.toString('latin1'); });
    socket.on('end', () => resolve(got));
    socket.on('close', () => resolve(got));
    socket.on('error', reject);
  });
}

async function stillServes() {
  const r = await request('/');
  assert.equal(r.status, 200);
  assert.equal(r.body, INDEX);
}

const refused = [
  {name: 'a NUL byte', path: '/%00', status: 400},
  {name: 'a NUL byte after a name', path: '/index.html%00.js', status: 400},
  {name: 'a broken escape', path: '/%E0%A4%A', status: 400},
  {name: 'a link to a folder outside', path: '/etcdir/passwd', status: 404},
  {name: 'a link to a file outside', path: '/secret.txt', status: 404},
  {name: 'climbing out', path: '/../secret.txt', status: 404},
  {name: 'climbing out, escaped', path: '/..%2f..%2fsecret.txt', status: 404},
  {name: 'a folder', path: '/sub', status: 404},
  {name: 'a missing file', path: '/none.js', status: 404},
  {name: 'a named pipe', path: '/fifo', status: 404},
];

for (const c of refused) {
  test(`refuses ${c.name} and keeps serving`, {timeout: 10000}, async () => {
    const r = await request(c.path);
    assert.equal(r.status, c.status, `${c.path}: ${r.status}`);
    assert.doesNotMatch(r.body, /root:x|outside the folder/);
    await stillServes();
  });
}

test('serves a link that stays inside the folder', {timeout: 10000}, async () => {
  const r = await request('/inside.js');
  assert.equal(r.status, 200);
  assert.equal(r.body, 'let a = 1;\n');
});

test('answers what is not HTTP with 400 and keeps serving', {timeout: 10000}, async () => {
  const got = await raw('NOT HTTP AT ALL\r\n\r\n');
  assert.match(got, /^HTTP\/1\.1 400/);
  await stillServes();
});

test('refuses other methods with 405', {timeout: 10000}, async () => {
  const r = await request('/', {method: 'POST'});
  assert.equal(r.status, 405);
  assert.equal(r.headers['allow'], 'GET, HEAD');
});

test('HEAD gives the headers of GET without a body', {timeout: 10000}, async () => {
  const get = await request('/index.html');
  const head = await request('/index.html', {method: 'HEAD'});
  assert.equal(head.status, 200);
  assert.equal(head.body, '');
  assert.equal(head.headers['content-length'], String(INDEX.length));
  assert.equal(head.headers['etag'], get.headers['etag']);
  assert.equal(head.headers['accept-ranges'], 'bytes');
});

const ranges = [
  {name: 'a span', range: 'bytes=0-9', status: 206, body: INDEX.slice(0, 10),
   contentRange: `bytes 0-9/${INDEX.length}`},
  {name: 'from an offset', range: 'bytes=2030-', status: 206, body: INDEX.slice(2030),
   contentRange: `bytes 2030-${INDEX.length - 1}/${INDEX.length}`},
  {name: 'the last bytes', range: 'bytes=-5', status: 206, body: INDEX.slice(-5),
   contentRange: `bytes ${INDEX.length - 5}-${INDEX.length - 1}/${INDEX.length}`},
  {name: 'an end past the file', range: 'bytes=10-999999', status: 206, body: INDEX.slice(10),
   contentRange: `bytes 10-${INDEX.length - 1}/${INDEX.length}`},
  {name: 'a start past the file', range: 'bytes=999999-', status: 416, body: '',
   contentRange: `bytes */${INDEX.length}`},
  {name: 'several spans (answered whole)', range: 'bytes=0-1,5-6', status: 200, body: INDEX},
  {name: 'another unit (answered whole)', range: 'items=0-1', status: 200, body: INDEX},
];

for (const c of ranges) {
  test(`answers a range: ${c.name}`, {timeout: 10000}, async () => {
    // Asked with gzip too: a range is of the file's own bytes.
    const r = await request('/index.html', {headers: {'Range': c.range,
                                                      'Accept-Encoding': 'identity'}});
    assert.equal(r.status, c.status);
    assert.equal(r.body, c.body);
    if (c.contentRange) assert.equal(r.headers['content-range'], c.contentRange);
    const gz = await request('/index.html', {headers: {'Range': c.range,
                                                       'Accept-Encoding': 'gzip'}});
    assert.equal(gz.status, c.status);
    if (c.status === 206) {
      assert.equal(gz.headers['content-encoding'], undefined);
      assert.equal(gz.body, c.body);
    }
  });
}

test('a range with an If-Range of another version gets the whole file', {timeout: 10000},
     async () => {
       const r = await request('/index.html', {headers: {'Range': 'bytes=0-9',
                                                         'If-Range': '"old"'}});
       assert.equal(r.status, 200);
     });
