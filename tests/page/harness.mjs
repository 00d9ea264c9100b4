// Shared set-up for the page tests: a throwaway certificate, the local HTTPS
// test site on a free loopback port, and headless Debian Chromium that trusts
// exactly that certificate and resolves the test host name to loopback.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repositoryRoot = path.resolve(here, '..', '..');
export const siteFolder = path.join(repositoryRoot, 'tests', 'site');
export const scriptPath = path.join(repositoryRoot, 'src', 'page-start-up-script', 'page_start_up_script.js');
export const scriptText = fs.readFileSync(scriptPath, 'utf8');

export const HOST = 'play.quillabront.test';
const PYTHON = '/usr/bin/python3';
const CHROMIUM = '/usr/bin/chromium';

export const MIRRORED_KEYS = ['playerId', 'roomCode', 'reconnectSecret', 'authToken', 'aa', 'lowperf'];
export const DAY_SECONDS = 86400;

// Records every call of the host's invoke; stands in for the host's bridge.
const SHELL_STAND_IN = `
  window.__SHELL__ = { core: { invoke: function () {
    (window.__invokeCalls = window.__invokeCalls || []).push(Array.prototype.slice.call(arguments));
    return Promise.resolve(null);
  } } };
`;

export function makeCertificates(names) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quillabront-certs-'));
  execFileSync(path.join(siteFolder, 'make_certs.sh'), [folder, ...names], { stdio: ['ignore', 'ignore', 'inherit'] });
  return {
    folder,
    caPem: path.join(folder, 'ca.pem'),
    certPem: path.join(folder, 'site.pem'),
    keyPem: path.join(folder, 'site.key'),
    spki: fs.readFileSync(path.join(folder, 'spki.txt'), 'utf8').trim(),
    remove: () => fs.rmSync(folder, { recursive: true, force: true }),
  };
}

// Starts server.py and resolves once it has printed "READY <port>".
export function startServer({ certificates, root = path.join(siteFolder, 'www'), logPath, extraArgs = [] }) {
  const args = [path.join(siteFolder, 'server.py'), '--port', '0', '--cert', certificates.certPem,
    '--key', certificates.keyPem, '--root', root, ...extraArgs];
  if (logPath) args.push('--log', logPath);
  const child = spawn(PYTHON, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.once('line', (line) => {
      const match = /^READY (\d+)$/.exec(line);
      if (!match) {
        child.kill('SIGKILL');
        reject(new Error(`server.py printed ${JSON.stringify(line)} instead of READY`));
        return;
      }
      resolve({
        port: Number(match[1]),
        exited,
        stop: async () => {
          if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
          return exited;
        },
      });
    });
    exited.then(({ code }) => reject(new Error(`server.py exited with ${code} before READY: ${stderr}`)));
  });
}

export async function launchChromium(spki) {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    // playwright-core gives every launch a fresh temporary --user-data-dir.
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--host-resolver-rules=MAP ${HOST} 127.0.0.1`,
      `--ignore-certificate-errors-spki-list=${spki}`,
    ],
  });
}

// One site and one browser for a test file; each test takes a fresh context.
export async function startHarness() {
  const certificates = makeCertificates([HOST, 'localhost', '127.0.0.1']);
  const server = await startServer({ certificates });
  const browser = await launchChromium(certificates.spki);
  const origin = `https://${HOST}:${server.port}`;
  return {
    origin,
    url: (page) => `${origin}/page/${page}`,
    browser,
    // shell: whether the host's script API stand-in exists; script: whether
    // the page start-up script is injected; before: extra init script that
    // runs ahead of both.
    async open({ shell = true, script = true, before = null } = {}) {
      const context = await browser.newContext();
      if (before) await context.addInitScript({ content: before });
      if (shell) await context.addInitScript({ content: SHELL_STAND_IN });
      if (script) await context.addInitScript({ content: scriptText });
      const page = await context.newPage();
      const pageErrors = [];
      page.on('pageerror', (error) => pageErrors.push(String(error)));
      return { context, page, pageErrors };
    },
    async close() {
      await browser.close();
      await server.stop();
      certificates.remove();
    },
  };
}

// The backup cookies as the browser holds them, by name.
export async function cookieJar(context) {
  const jar = {};
  for (const cookie of await context.cookies()) jar[cookie.name] = cookie;
  return jar;
}

// Seeds a backup cookie the way an earlier write would have left it.
export async function seedCookie(context, origin, name, rawValue, expires) {
  await context.addCookies([{ name, value: rawValue, url: `${origin}/`, expires, sameSite: 'Lax' }]);
}

export const nowSeconds = () => Date.now() / 1000;
