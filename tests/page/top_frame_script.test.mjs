// A document script for the top document only, as WebView2 gets it (the client's
// top_frame_only_script, printed by the top_frame_script_text tool), given to Chromium as
// WebView2 gives its document scripts: Page.addScriptToEvaluateOnNewDocument, which runs
// in every frame (Playwright's addInitScript would wrap it in a function). In the top
// document it behaves as its text would unwrapped (top-level let/const/class are the
// document's, "use strict" holds); in a frame it does nothing and reports nothing; all
// under a policy without 'unsafe-eval'. (A frame of another origin runs in a process of its
// own, which the page's session does not reach; the guard's test is the same there.)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { startHarness } from './harness.mjs';

const TOOL = process.env.QUILLABRONT_TOP_FRAME_SCRIPT_TEXT;
const TIMEOUT = { timeout: 60_000, skip: TOOL ? false : 'QUILLABRONT_TOP_FRAME_SCRIPT_TEXT names no tool (run through ctest)' };

const SOURCE = `"use strict";
const shellConstant = "kept";
let shellCounter = 1;
class ShellShape {}
function shellIsStrict() { return this === undefined; }
window.shellRuns = (window.shellRuns || 0) + 1;
`;
// The way the text used to be given: a block, which changes what the text means.
const BLOCK = `if (window === window.top) {\n${SOURCE}\n}\n`;

let site;
let wrapped;
before(async () => {
  if (!TOOL) return;
  wrapped = execFileSync(TOOL, { input: SOURCE, encoding: 'utf8' });
  site = await startHarness();
});
after(async () => { await site?.close(); });

// What the page's own script and a later look at the document see.
async function seen(text) {
  const { context, page, pageErrors } = await site.open({ shell: false, script: false });
  const consoleErrors = [];
  page.on('console', (message) => { if (message.type() === 'error') consoleErrors.push(message.text()); });
  const session = await context.newCDPSession(page);
  await session.send('Page.enable');
  await session.send('Page.addScriptToEvaluateOnNewDocument', { source: text });
  await page.goto(site.url('strict.html'));
  // A frame the page adds later, too.
  await page.evaluate(() => new Promise((resolve) => {
    const frame = document.createElement('iframe');
    frame.name = 'later';
    frame.src = 'blank.html';
    frame.onload = resolve;
    document.body.appendChild(frame);
  }));
  await page.frame('same').waitForLoadState('load');
  const top = await page.evaluate(() => ({
    pageSaw: window.pageSaw,
    later: {
      constant: typeof shellConstant === 'undefined' ? 'undefined' : shellConstant,
      counter: typeof shellCounter === 'undefined' ? 'undefined' : shellCounter,
      shape: typeof ShellShape,
    },
    runs: window.shellRuns,
  }));
  const frames = {};
  for (const name of ['same', 'later']) {
    frames[name] = await page.frame(name).evaluate(() => ({
      runs: window.shellRuns === undefined ? 'none' : window.shellRuns,
      strictFunction: typeof window.shellIsStrict,
    }));
  }
  await context.close();
  return { top, frames, pageErrors, consoleErrors };
}

const UNWRAPPED_TOP = {
  constant: 'kept', counter: 1, shape: 'function', shapeOnWindow: false, constantOnWindow: false, strict: true,
};

test('in the top document the guarded text behaves as the text unwrapped', TIMEOUT, async () => {
  const plain = await seen(SOURCE);
  assert.deepEqual(plain.top.pageSaw, UNWRAPPED_TOP, 'the text itself, unwrapped');
  const guarded = await seen(wrapped);
  assert.deepEqual(guarded.top, plain.top);
  assert.deepEqual(guarded.pageErrors, []);
  assert.deepEqual(guarded.consoleErrors, []);
  // The block the text used to be wrapped in fails this very check.
  const block = await seen(BLOCK);
  assert.notDeepEqual(block.top.pageSaw, UNWRAPPED_TOP, 'a block changes the script');
});

test('in frames it does nothing and reports nothing', TIMEOUT, async () => {
  const guarded = await seen(wrapped);
  assert.equal(guarded.top.runs, 1);
  for (const name of ['same', 'later']) assert.equal(guarded.frames[name].runs, 'none', name);
  assert.deepEqual(guarded.pageErrors, []);
  assert.deepEqual(guarded.consoleErrors, []);
  // Unguarded, Chromium runs the text in every frame, as WebView2 does.
  const plain = await seen(SOURCE);
  for (const name of ['same', 'later']) assert.equal(plain.frames[name].runs, 1, name);
});

test('the text is the source with one line-keeping statement after its directive', TIMEOUT, async () => {
  assert.ok(wrapped.startsWith('"use strict"; if (window !== window.top) {'), wrapped.slice(0, 60));
  assert.equal(wrapped.split('\n').length, SOURCE.split('\n').length, 'no line added');
  assert.ok(wrapped.endsWith(SOURCE.slice('"use strict";'.length)));
});
