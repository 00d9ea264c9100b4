// The local HTTPS test site itself: certificates from make_certs.sh and the
// behaviour of server.py that the page and end-to-end tests rely on.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { makeCertificates, startServer, siteFolder, HOST } from './harness.mjs';

const TIMEOUT = { timeout: 60_000 };
const NAMES = [HOST, 'localhost', '127.0.0.1', '::1'];

let certificates;
let server;
let logPath;
let outer;
let root;
let ca;

before(async () => {
  certificates = makeCertificates(NAMES);
  ca = fs.readFileSync(certificates.caPem);
  // The served root sits one level down so that a file beside it can be the
  // target of path-escape attempts.
  outer = fs.mkdtempSync(path.join(os.tmpdir(), 'quillabront-site-'));
  root = path.join(outer, 'www');
  fs.mkdirSync(root);
  fs.writeFileSync(path.join(outer, 'quillabront-outside.txt'), 'outside');
  fs.mkdirSync(path.join(root, 'game'));
  fs.writeFileSync(path.join(root, 'index.html'), '<!doctype html><title>root</title>');
  fs.writeFileSync(path.join(root, 'game', 'app.js'), 'console.log("é");');
  fs.writeFileSync(path.join(root, 'game', 'framed.html'), '<!doctype html>');
  fs.writeFileSync(path.join(root, 'game', 'framed.html.headers'), 'Content-Security-Policy: sandbox allow-scripts\nX-Test: yes\n');
  logPath = path.join(outer, 'requests.log');
  server = await startServer({ certificates, root, logPath });
});

after(async () => {
  await server?.stop();
  certificates?.remove();
  fs.rmSync(outer, { recursive: true, force: true });
});

// One HTTPS request that trusts only the throwaway authority.
function request(urlPath, { method = 'GET', host = '127.0.0.1', port = server.port, servername, headers = {}, body, agent } = {}) {
  return new Promise((resolve, reject) => {
    const req = https.request({
      host, port, path: urlPath, method, headers, ca, agent,
      servername: servername ?? (host.includes(':') || /^\d/.test(host) ? undefined : host),
    }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => resolve({
        status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString('utf8'),
        reusedSocket: req.reusedSocket,
      }));
    });
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

const readLog = () => fs.readFileSync(logPath, 'utf8').trim().split('\n').map((line) => JSON.parse(line));

test('make_certs.sh: a leaf for every name, signed by the throwaway authority, with its SPKI pin', TIMEOUT, () => {
  const leaf = new crypto.X509Certificate(fs.readFileSync(certificates.certPem));
  const authority = new crypto.X509Certificate(ca);
  assert.ok(leaf.verify(authority.publicKey), 'signed by ca.pem');
  assert.ok(leaf.checkIssued(authority));
  assert.equal(authority.ca, true);
  assert.equal(leaf.ca, false);
  for (const name of [HOST, 'localhost']) assert.equal(leaf.checkHost(name), name);
  for (const address of ['127.0.0.1', '::1']) assert.equal(leaf.checkIP(address), address);
  assert.equal(leaf.checkHost('quillabront.com'), undefined);
  assert.deepEqual(leaf.keyUsage, ['1.3.6.1.5.5.7.3.1'], 'serverAuth only');
  const days = (Date.parse(leaf.validTo) - Date.parse(leaf.validFrom)) / 86_400_000;
  assert.ok(days >= 1 && days <= 7, `valid for ${days} days`);
  const spki = leaf.publicKey.export({ type: 'spki', format: 'der' });
  assert.equal(certificates.spki, crypto.createHash('sha256').update(spki).digest('base64'));
});

test('make_certs.sh refuses bad arguments', TIMEOUT, async (t) => {
  const cases = [['no names', []], ['a name with a space', ['bad name']], ['an empty name', ['']]];
  for (const [name, names] of cases) {
    await t.test(name, () => {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillabront-badcerts-'));
      const run = spawnSync(path.join(siteFolder, 'make_certs.sh'), [folder, ...names], { encoding: 'utf8' });
      assert.equal(run.status, 2);
      assert.match(run.stderr, /usage|not a DNS name/);
      assert.deepEqual(fs.readdirSync(folder), [], 'nothing written');
      fs.rmSync(folder, { recursive: true, force: true });
    });
  }
});

test('serves files with no-store, a content type, sidecar headers, and 404 otherwise', TIMEOUT, async (t) => {
  const cases = [
    // [path, status, content type or null, body or null]
    ['/', 200, 'text/html; charset=utf-8', '<!doctype html><title>root</title>'],
    ['/index.html', 200, 'text/html; charset=utf-8', '<!doctype html><title>root</title>'],
    ['/game/app.js?v=1', 200, 'text/javascript; charset=utf-8', 'console.log("é");'],
    ['/game/%61pp.js', 200, 'text/javascript; charset=utf-8', 'console.log("é");'],
    ['/game/missing.js', 404, null, null],
    ['/game/', 404, null, null],
    ['/game/framed.html.headers', 404, null, null],
    ['/../quillabront-outside.txt', 404, null, null],
    ['/%2e%2e/quillabront-outside.txt', 404, null, null],
    ['/game/..%2f..%2fquillabront-outside.txt', 404, null, null],
  ];
  for (const [urlPath, status, type, body] of cases) {
    await t.test(urlPath, async () => {
      const response = await request(urlPath);
      assert.equal(response.status, status);
      assert.equal(response.headers['cache-control'], 'no-store');
      if (type) assert.equal(response.headers['content-type'], type);
      if (body !== null) assert.equal(response.body, body);
    });
  }
  await t.test('sidecar headers', async () => {
    const response = await request('/game/framed.html');
    assert.equal(response.headers['content-security-policy'], 'sandbox allow-scripts');
    assert.equal(response.headers['x-test'], 'yes');
  });
  await t.test('HEAD', async () => {
    const response = await request('/index.html', { method: 'HEAD' });
    assert.equal(response.status, 200);
    assert.equal(response.headers['content-length'], '34');
    assert.equal(response.body, '');
  });
  await t.test('by host name', async () => {
    assert.equal((await request('/index.html', { host: 'localhost' })).status, 200);
  });
});

test('logs every request and every JSON report as JSON lines', TIMEOUT, async () => {
  fs.truncateSync(logPath, 0);
  const report = { seen: 'playerId', values: [1, 'ü', null] };
  const headers = { Origin: 'https://play.quillabront.test', 'User-Agent': 'page-test/1', 'Content-Type': 'application/json' };
  const sized = Buffer.from(JSON.stringify(report));
  const answer = await request('/__report?from=test', {
    method: 'POST', headers: { ...headers, 'Content-Length': sized.length }, body: sized,
  });
  assert.equal(answer.status, 204);
  assert.equal(answer.headers['access-control-allow-origin'], 'https://play.quillabront.test');
  // Without a Content-Length node sends the body chunked.
  assert.equal((await request('/__report', { method: 'POST', headers, body: '[1,' + '2]' })).status, 204);
  const bad = await request('/__report', { method: 'POST', headers, body: '{not json' });
  assert.equal(bad.status, 400);
  assert.match(bad.body, /not JSON/);
  await request('/game/app.js', { host: 'localhost' });

  const records = readLog();
  assert.deepEqual(records.map((record) => [record.type, record.method ?? null, record.path]), [
    ['request', 'POST', '/__report?from=test'],
    ['report', null, '/__report?from=test'],
    ['request', 'POST', '/__report'],
    ['report', null, '/__report'],
    ['request', 'POST', '/__report'],
    ['request', 'GET', '/game/app.js'],
  ]);
  const [first, reported, , chunked, , plain] = records;
  assert.equal(first.host, `127.0.0.1:${server.port}`);
  assert.equal(first.origin, 'https://play.quillabront.test');
  assert.equal(first.user_agent, 'page-test/1');
  assert.deepEqual(reported.body, report);
  assert.deepEqual(chunked.body, [1, 2]);
  assert.equal(plain.host, `localhost:${server.port}`);
  assert.equal(plain.origin, null);
  for (const record of records) assert.ok(Math.abs(record.time - Date.now() / 1000) < 60, 'time in epoch seconds');
});

test('keeps connections alive and answers parallel requests', TIMEOUT, async () => {
  const agent = new https.Agent({ keepAlive: true, maxSockets: 1, ca });
  const answers = [];
  for (let i = 0; i < 50; i++) answers.push(await request(`/game/app.js?${i}`, { agent }));
  assert.ok(answers.every((answer) => answer.status === 200));
  assert.equal(answers.filter((answer) => answer.reusedSocket).length, 49, 'one connection for all');
  agent.destroy();

  const parallel = await Promise.all(Array.from({ length: 24 }, (_, i) => request(`/index.html?p=${i}`)));
  assert.ok(parallel.every((answer) => answer.status === 200 && answer.body.includes('root')));
});

test('an idle open connection does not keep the server from answering others', TIMEOUT, async () => {
  const tls = await import('node:tls');
  const idle = tls.connect({ host: '127.0.0.1', port: server.port, ca, servername: 'localhost' });
  await new Promise((resolve) => idle.once('secureConnect', resolve));
  const raw = (await import('node:net')).connect(server.port, '127.0.0.1'); // never says hello
  assert.equal((await request('/index.html')).status, 200);
  idle.destroy();
  raw.destroy();
});

test('bad start arguments end with status 2 and a message', TIMEOUT, async (t) => {
  const cases = [
    ['missing certificate file', ['--cert', '/nonexistent.pem', '--key', '/nonexistent.key', '--root', '.'], /certificate/],
    ['root that is not a folder', ['--cert', 'x', '--key', 'x', '--root', '/nonexistent'], /--root/],
    ['port out of range', ['--port', '70000', '--cert', 'x', '--key', 'x', '--root', '.'], /--port/],
  ];
  for (const [name, args, message] of cases) {
    await t.test(name, () => {
      const run = spawnSync('/usr/bin/python3', [path.join(siteFolder, 'server.py'), ...args], { encoding: 'utf8' });
      assert.equal(run.status, 2);
      assert.match(run.stderr, message);
      assert.equal(run.stdout, '');
    });
  }
});

test('SIGTERM ends the server with status 0', TIMEOUT, async () => {
  const own = await startServer({ certificates, root });
  assert.notEqual(own.port, server.port);
  assert.equal((await request('/index.html', { port: own.port })).status, 200);
  assert.deepEqual(await own.stop(), { code: 0, signal: null });
});
