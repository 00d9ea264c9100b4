#!/usr/bin/env node
// Costs of the page start-up script in Chromium (headless Debian chromium through
// playwright-core, as the page tests run it), against the local HTTPS test site:
//
// - setItem of a mirrored and a plain key, with and without the script (bench/site/script_cost.js);
// - the script's document-start time, two ways:
//   frames:  its text evaluated in fresh same-origin frames (the method bench/run.py also
//            uses in WebKitGTK, where nothing can be slipped in around the host's scripts);
//   markers: real document starts, with performance.now() taken by one init script just
//            before it and one just after it, against the same markers around an empty one.
//            The page is cross-origin isolated, so Chromium's clock steps by 5 us.
// Figures only. Prints a table, or with --json one JSON object on stdout.
//
//   node bench/page_script.mjs [--json] [--quick] [--loads N]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeCertificates, startServer, launchChromium, scriptText, HOST, MIRRORED_KEYS, nowSeconds, DAY_SECONDS }
  from '../tests/page/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const json = process.argv.includes('--json');
const quick = process.argv.includes('--quick');
// The same counts as bench/run.py hands the in-page benchmark in WebKitGTK.
const OPTIONS = quick ? { calls: 2000, runs: 100, frameBlock: 50 } : {};
const loadsArgument = process.argv.indexOf('--loads');
const LOADS = loadsArgument > 0 ? Number(process.argv[loadsArgument + 1]) : (quick ? 15 : 40);
if (!Number.isInteger(LOADS) || LOADS < 5) {
  console.error('page_script.mjs: --loads takes a whole number of at least 5');
  process.exit(2);
}

const MARK = 'window.__benchMarks = window.__benchMarks || []; window.__benchMarks.push(performance.now());';

function siteRoot() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quillabront-bench-site-'));
  for (const name of fs.readdirSync(path.join(here, 'site'))) {
    fs.copyFileSync(path.join(here, 'site', name), path.join(root, name));
  }
  fs.writeFileSync(path.join(root, 'page_start_up_script.js'), scriptText);
  return root;
}

function stats(samples) {
  const sorted = samples.slice().sort((a, b) => a - b);
  const mean = samples.reduce((a, b) => a + b, 0) / samples.length;
  return { loads: samples.length, mean_us: mean, median_us: sorted[Math.floor(sorted.length / 2)],
    min_us: sorted[0], max_us: sorted[sorted.length - 1] };
}

// One context with [marker, body, marker] as its init scripts; returns the per-load gaps in us.
async function markerGaps(browser, url, origin, body) {
  const context = await browser.newContext();
  // A returning player: all six backups present (storage is filled by the first load).
  const expires = Math.floor(nowSeconds() + DAY_SECONDS);
  await context.addCookies(MIRRORED_KEYS.map((key) => (
    { name: `__bak_${key}`, value: `value-of-${key}`, url: `${origin}/`, expires, sameSite: 'Lax' })));
  await context.addInitScript({ content: MARK });
  await context.addInitScript({ content: body });
  await context.addInitScript({ content: MARK });
  const page = await context.newPage();
  const gaps = [];
  let isolated = null;
  for (let i = 0; i <= LOADS; i++) {
    await page.goto(url);
    const marks = await page.evaluate(() => window.__benchMarks);
    isolated = await page.evaluate(() => window.crossOriginIsolated);
    if (!marks || marks.length !== 2) throw new Error(`expected two marks, found ${JSON.stringify(marks)}`);
    if (i > 0) gaps.push((marks[1] - marks[0]) * 1000);  // the first load compiles cold
  }
  await context.close();
  return { gaps, isolated };
}

async function main() {
  const certificates = makeCertificates([HOST, 'localhost', '127.0.0.1']);
  const root = siteRoot();
  const server = await startServer({ certificates, root });
  const browser = await launchChromium(certificates.spki);
  const origin = `https://${HOST}:${server.port}`;
  const url = `${origin}/script-bench.html?manual`;
  try {
    const result = { engine: 'Chromium', version: browser.version(), headless: true };

    const plain = await browser.newContext();
    const plainPage = await plain.newPage();
    await plainPage.goto(url);
    result.without_script = await plainPage.evaluate((options) => window.__benchScript(options), OPTIONS);
    await plain.close();

    const withScript = await browser.newContext();
    await withScript.addInitScript({ content: scriptText });
    const scriptPage = await withScript.newPage();
    await scriptPage.goto(url);
    result.with_script = await scriptPage.evaluate(
      (options) => window.__benchScript(Object.assign({ skipDocumentStart: true }, options)), OPTIONS);
    await withScript.close();

    const empty = await markerGaps(browser, url, origin, '');
    const script = await markerGaps(browser, url, origin, scriptText);
    result.markers = {
      cross_origin_isolated: script.isolated,
      empty: stats(empty.gaps),
      script: stats(script.gaps),
    };
    result.markers.net_median_us = result.markers.script.median_us - result.markers.empty.median_us;
    result.markers.net_mean_us = result.markers.script.mean_us - result.markers.empty.mean_us;

    if (json) {
      process.stdout.write(JSON.stringify(result) + '\n');
    } else {
      const line = (name, mean, median) =>
        console.log(`${name.padEnd(36)} ${mean.toFixed(2).padStart(10)} ${median.toFixed(2).padStart(10)}`);
      const row = (name, s) => line(name, s.mean_us, s.median_us);
      // The script's evaluations minus empty ones, in fresh frames.
      const net = (name, figures, script) => line(name, figures[script].mean_us - figures.empty.mean_us,
        figures[script].median_us - figures.empty.median_us);
      console.log(`Page start-up script in ${result.version} (headless), us per call`);
      console.log(`${''.padEnd(36)} ${'mean'.padStart(10)} ${'median'.padStart(10)}`);
      row('setItem, no script', result.without_script.set_item.page_plain);
      row('setItem plain key, script', result.with_script.set_item.page_plain);
      row('setItem mirrored key, script', result.with_script.set_item.page_mirrored);
      row('document.cookie read', result.without_script.cookie.read);
      row('document.cookie write, then read', result.without_script.cookie.write_then_read);
      const starts = result.without_script.document_start;
      net('document start (frames), first visit', starts.first_visit, 'script');
      net('document start (frames), returning', starts.returning, 'script');
      net('  with storage already opened', starts.returning, 'script_storage_opened');
      line('document start (markers)', result.markers.net_mean_us, result.markers.net_median_us);
    }
  } finally {
    await browser.close();
    await server.stop();
    certificates.remove();
    fs.rmSync(root, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`page_script.mjs: ${error.stack || error}`);
  process.exit(1);
});
