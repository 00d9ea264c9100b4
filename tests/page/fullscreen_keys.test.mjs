// F11 and Alt+Enter become the host command "toggle_fullscreen"; other keys,
// propagation and a missing host object are left as they are.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness } from './harness.mjs';

let site;
before(async () => { site = await startHarness(); });
after(async () => { await site?.close(); });

const TIMEOUT = { timeout: 60_000 };
const TOGGLE = [['toggle_fullscreen']];

const reset = (page) => page.evaluate(() => {
  window.__invokeCalls = [];
  window.site.keydowns.document.length = 0;
  window.site.keydowns.window.length = 0;
});
const observed = (page) => page.evaluate(() => ({
  calls: window.__invokeCalls || [],
  document: window.site.keydowns.document,
  window: window.site.keydowns.window,
}));
// The site's record of the pressed key itself, not of the modifiers before it.
const lastKeydown = (list) => list[list.length - 1];
// The test page opened with the recorded calls and keys cleared.
const openCleared = async (options) => {
  const opened = await site.open(options);
  await opened.page.goto(site.url('index.html'));
  await reset(opened.page);
  return opened;
};

test('which key presses are turned into the command', TIMEOUT, async (t) => {
  const cases = [
    // [press, key value seen, intercepted]
    ['F11', 'F11', true],
    ['Control+F11', 'F11', true],
    ['Shift+F11', 'F11', true],
    ['Alt+F11', 'F11', true],
    ['Control+Shift+Alt+F11', 'F11', true],
    ['Alt+Enter', 'Enter', true],
    ['Alt+Shift+Enter', 'Enter', true],
    ['Control+Alt+Enter', 'Enter', true],
    ['Alt+NumpadEnter', 'Enter', true],
    ['Enter', 'Enter', false],
    ['Shift+Enter', 'Enter', false],
    ['Control+Enter', 'Enter', false],
    ['NumpadEnter', 'Enter', false],
    ['F10', 'F10', false],
    ['F12', 'F12', false],
    ['Alt', 'Alt', false],
    ['Alt+KeyF', 'f', false],
  ];
  const { context, page, pageErrors } = await site.open();
  await page.goto(site.url('index.html'));
  for (const [press, key, intercepted] of cases) {
    await t.test(press, async () => {
      await reset(page);
      await page.keyboard.press(press);
      const seen = await observed(page);
      assert.deepEqual(seen.calls, intercepted ? TOGGLE : []);
      const onDocument = lastKeydown(seen.document);
      const onWindow = lastKeydown(seen.window);
      assert.equal(onDocument.key, key);
      assert.equal(onDocument.defaultPrevented, intercepted);
      // Propagation is never stopped: the event bubbles on to the window.
      assert.equal(onWindow.key, key);
      assert.equal(onWindow.defaultPrevented, intercepted);
    });
  }
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('Enter without Alt keeps its default action: a new line in a text area', TIMEOUT, async () => {
  const { context, page, pageErrors } = await site.open();
  await page.goto(site.url('index.html'));
  await page.focus('#notes');
  await page.keyboard.type('a');
  await page.keyboard.press('Enter');
  await page.keyboard.type('b');
  assert.equal(await page.inputValue('#notes'), 'a\nb');
  assert.deepEqual(await page.evaluate(() => window.__invokeCalls || []), []);
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('each auto-repeated F11 sends the command again', TIMEOUT, async () => {
  const { context, page, pageErrors } = await openCleared();
  await page.keyboard.down('F11');
  await page.keyboard.down('F11');
  await page.keyboard.down('F11');
  await page.keyboard.up('F11');
  const seen = await observed(page);
  assert.deepEqual(seen.calls, [...TOGGLE, ...TOGGLE, ...TOGGLE]);
  assert.deepEqual(seen.document.map((event) => event.repeat), [false, true, true]);
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('the host object is looked up at each key press', TIMEOUT, async (t) => {
  const cases = [
    // [name, change made after document start, command expected]
    ['host object missing', 'delete window.__SHELL__', false],
    ['host object without its core module', 'window.__SHELL__ = {}', false],
    ['core module null', 'window.__SHELL__ = { core: null }', false],
    ['host object defined after document start', `window.__SHELL__ = { core: { invoke: function () {
       window.__invokeCalls.push(Array.prototype.slice.call(arguments)); return Promise.resolve(null); } } }`, true],
  ];
  for (const [name, change, sent] of cases) {
    await t.test(name, async () => {
      const { context, page, pageErrors } = await openCleared({ shell: false });
      await page.evaluate(change);
      await page.keyboard.press('F11');
      await page.keyboard.press('Alt+Enter');
      const seen = await observed(page);
      assert.deepEqual(seen.calls, sent ? [...TOGGLE, ...TOGGLE] : []);
      const pressed = seen.document.filter((event) => event.key !== 'Alt');
      assert.deepEqual(pressed.map((event) => [event.key, event.defaultPrevented]),
        [['F11', true], ['Enter', true]], 'default prevented whether or not the host is there');
      assert.deepEqual(pageErrors, []);
      await context.close();
    });
  }
});

test('a site listener that stops propagation inside the document keeps the key from the script', TIMEOUT, async () => {
  const { context, page, pageErrors } = await openCleared();
  await page.evaluate(() => document.getElementById('notes')
    .addEventListener('keydown', (event) => event.stopPropagation()));
  await page.focus('#notes');
  await page.keyboard.press('F11');
  const seen = await observed(page);
  assert.deepEqual(seen.calls, []);
  assert.deepEqual(seen.document, []);
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('F11');
  assert.deepEqual((await observed(page)).calls, TOGGLE, 'outside the element the key still works');
  assert.deepEqual(pageErrors, []);
  await context.close();
});

test('the script\'s listener runs before the site\'s own document listeners', TIMEOUT, async () => {
  const { context, page, pageErrors } = await openCleared();
  // The site's listener checks whether the command was already sent when it runs.
  await page.evaluate(() => document.addEventListener('keydown', (event) => {
    window.site.sentBeforeSite = window.__invokeCalls.length;
  }));
  await page.keyboard.press('F11');
  assert.equal(await page.evaluate(() => window.site.sentBeforeSite), 1);
  assert.deepEqual(pageErrors, []);
  await context.close();
});
