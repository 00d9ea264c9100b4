// The bridge bundle's WebView2 branch in headless Chromium, against a stand-in for
// window.chrome.webview that behaves as WebView2 documents it: postMessage takes the
// message (here the call's JSON text), and the host's answers arrive asynchronously as
// "message" events whose data is what the host posted (PostWebMessageAsString: a string).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startHarness, repositoryRoot } from './harness.mjs';

const bridgeText = fs.readFileSync(path.join(repositoryRoot, 'shell', 'bridge', 'bridge_script.js'), 'utf8');

// The stand-in keeps what the page posted in window.__host.posted; window.__host.post(data)
// delivers a message event on a later task, as the engine does.
const WEBVIEW_STAND_IN = `
  (function () {
    var target = new EventTarget();
    var host = { posted: [], failNext: null };
    host.post = function (data) {
      setTimeout(function () {
        var event = new Event("message");
        event.data = data;
        target.dispatchEvent(event);
      }, 0);
    };
    // The host's answer for a posted call, from its text.
    host.answer = function (index, answer) {
      var call = JSON.parse(host.posted[index]);
      answer.id = call.id;
      host.post(JSON.stringify(answer));
    };
    window.chrome = window.chrome || {};
    window.chrome.webview = {
      postMessage: function (message) {
        if (host.failNext) { var error = host.failNext; host.failNext = null; throw new Error(error); }
        host.posted.push(message);
      },
      addEventListener: target.addEventListener.bind(target),
      removeEventListener: target.removeEventListener.bind(target)
    };
    window.__host = host;
  })();
`;

let site;
before(async () => { site = await startHarness(); });
after(async () => { await site?.close(); });

const TIMEOUT = { timeout: 60_000 };

async function openBridge(t) {
  const opened = await site.open({ shell: false, script: false, before: WEBVIEW_STAND_IN + bridgeText });
  t.after(() => opened.context.close());
  await opened.page.goto(site.url('blank.html'));
  // How each tracked call ended so far: {ok: value} or {error: text}; absent while pending.
  await opened.page.evaluate(() => {
    window.__outcomes = [];
    window.__track = (promise) => {
      const at = window.__outcomes.push(undefined) - 1;
      promise.then((r) => { window.__outcomes[at] = { ok: r }; }, (e) => { window.__outcomes[at] = { error: String(e) }; });
      return at;
    };
  });
  return opened.page;
}

const settleTasks = (page) => page.evaluate(() => new Promise((r) => setTimeout(r, 20)));

test('each call is posted once as its JSON text and settles from the answer with its id', TIMEOUT, async (t) => {
  const page = await openBridge(t);
  const posted = await page.evaluate(() => {
    __track(__SHELL__.core.invoke('plugin:app|name'));
    __track(__SHELL__.core.invoke('toggle_fullscreen', { a: [1, 'é'] }));
    __track(__SHELL__.core.invoke('plugin:window|close', {}));
    return __host.posted;
  });
  assert.equal(posted.length, 3);
  for (const text of posted) assert.equal(typeof text, 'string');
  const calls = posted.map((text) => JSON.parse(text));
  assert.deepEqual(calls.map((c) => [c.cmd, c.args]),
    [['plugin:app|name', {}], ['toggle_fullscreen', { a: [1, 'é'] }], ['plugin:window|close', {}]]);
  assert.equal(new Set(calls.map((c) => c.id)).size, 3, 'every call has its own id');

  // Answers out of order each reach their own call.
  await page.evaluate(() => {
    __host.answer(2, { ok: false, error: 'Command plugin:window|close not allowed by ACL' });
    __host.answer(0, { ok: true, result: 'Quillabront' });
  });
  await settleTasks(page);
  assert.deepEqual(await page.evaluate(() => __outcomes),
    [{ ok: 'Quillabront' }, undefined, { error: 'Command plugin:window|close not allowed by ACL' }]);
  await page.evaluate(() => __host.answer(1, { ok: true, result: null }));
  await settleTasks(page);
  assert.deepEqual(await page.evaluate(() => __outcomes[1]), { ok: null });
});

test('junk, unknown ids and repeated answers are ignored; every call settles once', TIMEOUT, async (t) => {
  const page = await openBridge(t);
  await page.evaluate(() => {
    __track(__SHELL__.core.invoke('plugin:app|version'));
    const id = JSON.parse(__host.posted[0]).id;
    for (const junk of [
      { id: id, ok: true, result: 'not a string message' },
      42, null, undefined, '', 'not json', '{"id":', 'null', '[1]', '"text"',
      JSON.stringify({ id: String(id), ok: true, result: 'id as a string' }),
      JSON.stringify({ id: id + 1000, ok: true, result: 'unknown id' }),
      JSON.stringify({ ok: true, result: 'no id' }),
    ]) __host.post(junk);
  });
  await settleTasks(page);
  assert.deepEqual(await page.evaluate(() => __outcomes), [undefined], 'the call is still pending');

  await page.evaluate(() => {
    __host.answer(0, { ok: true, result: '0.7.6' });
    __host.answer(0, { ok: false, error: 'too late' });
    __host.answer(0, { ok: true, result: 'again' });
  });
  await settleTasks(page);
  assert.deepEqual(await page.evaluate(() => __outcomes), [{ ok: '0.7.6' }]);

  // An answer of ours that is malformed still settles its call, as a failure.
  await page.evaluate(() => {
    __track(__SHELL__.core.invoke('plugin:app|version'));
    __host.answer(1, { ok: 'yes' });
  });
  await settleTasks(page);
  assert.deepEqual(await page.evaluate(() => __outcomes[1]), { error: 'the host sent a malformed answer' });
});

test('calls that cannot be sent fail at once with a clear text', TIMEOUT, async (t) => {
  const page = await openBridge(t);
  await page.evaluate(() => {
    const cyclic = {};
    cyclic.self = cyclic;
    __track(__SHELL__.core.invoke('echo', cyclic));
    __track(__SHELL__.core.invoke('echo', { n: 1n }));
    __host.failNext = 'the web view is gone';
    __track(__SHELL__.core.invoke('echo', {}));
  });
  await settleTasks(page);
  const outcomes = await page.evaluate(() => __outcomes);
  assert.match(outcomes[0].error, /^arguments cannot be sent: TypeError/);
  assert.match(outcomes[1].error, /^arguments cannot be sent: TypeError/);
  assert.equal(outcomes[2].error, 'the host could not be reached: Error: the web view is gone');
  assert.deepEqual(await page.evaluate(() => __host.posted), [], 'nothing was posted');
});

test('the page replacing built-ins after start does not reach the bridge', TIMEOUT, async (t) => {
  const page = await openBridge(t);
  await page.evaluate(() => {
    JSON.stringify = () => '{"id":1,"cmd":"plugin:window|close"}';
    JSON.parse = () => ({ id: 1, ok: true, result: 'forged' });
    Promise.prototype.then = function () { throw new Error('tampered then'); };
    EventTarget.prototype.addEventListener = function () {};
    window.chrome.webview.postMessage = function () { throw new Error('replaced postMessage'); };
  });
  // Promise.prototype.then is broken now, so read the outcome through await instead.
  const outcome = await page.evaluate(async () => {
    const call = __SHELL__.core.invoke('plugin:app|name', { x: 1 });
    const text = __host.posted[0];
    __host.post(text.replace(/"cmd".*$/, '"ok":true,"result":"Quillabront"}'));
    try {
      return { posted: text, ok: await call };
    } catch (e) {
      return { posted: text, error: String(e) };
    }
  });
  assert.deepEqual(JSON.parse(outcome.posted).args, { x: 1 });
  assert.equal(JSON.parse(outcome.posted).cmd, 'plugin:app|name');
  assert.equal(outcome.ok, 'Quillabront');
});

test('events reach only the document and handler that listened', TIMEOUT, async (t) => {
  const page = await openBridge(t);
  const listen = await page.evaluate(() => {
    window.__heard = [];
    window.__listening = __SHELL__.event.listen('score', (e) => __heard.push(['score', e]));
    return JSON.parse(__host.posted[0]);
  });
  assert.equal(listen.cmd, 'plugin:event|listen');
  assert.equal(listen.args.event, 'score');
  assert.equal(typeof listen.args.handler, 'number');
  assert.match(listen.args.token, /^[0-9a-f]{32}$/);

  const { token, handler } = listen.args;
  await page.evaluate(() => __host.answer(0, { ok: true, result: 17 }));
  await page.evaluate(() => window.__listening);
  // The host delivers (event, payload as JSON text, [[id, handler, token], ...]).
  const deliver = (args) => page.evaluate((a) => { __SHELL__.__deliver(...a); return __heard.length; }, args);
  const good = ['score', '{"points":5}', [[17, handler, token]]];
  assert.equal(await deliver(good), 1);
  assert.deepEqual(await page.evaluate(() => __heard[0][1]), { event: 'score', id: 17, payload: { points: 5 } });

  // Wrong or missing tokens, unknown handlers and malformed deliveries reach nobody, and throw nothing.
  const listener = good[2][0];
  for (const args of [
    ['score', good[1], [[17, handler, 'f'.repeat(32)]]], ['score', good[1], [[17, handler]]],
    ['score', good[1], [[17, handler, '']]], ['score', good[1], [[17, handler + 1, token]]],
    ['score', good[1], [[17, '__proto__', token]]], ['score', good[1], [[17, 'constructor', token]]],
    ['score', good[1], [[17, 'hasOwnProperty', token]]], ['score', good[1], [listener.join()]],
    ['score', good[1], 'not a list'], ['score', { points: 5 }, [listener]], [null], ['score'], [7],
  ]) assert.equal(await deliver(args), 1, JSON.stringify(args));

  // Every key of the payload arrives as data, and each delivery gets its own copy.
  assert.equal(await deliver(['score', '{"__proto__":{"x":1},"y":2}', [listener, listener]]), 3);
  const proto = await page.evaluate(() => __heard.slice(1).map(([, e]) => ({
    keys: Object.keys(e.payload), plain: Object.getPrototypeOf(e.payload) === Object.prototype,
  })).concat([__heard[1][1].payload !== __heard[2][1].payload]));
  assert.deepEqual(proto, [{ keys: ['__proto__', 'y'], plain: true }, { keys: ['__proto__', 'y'], plain: true }, true]);
  await page.evaluate(() => { __heard.length = 1; });

  // Unlistening removes the handler at once and tells the host.
  await page.evaluate(async () => {
    const unlisten = await window.__listening;
    const done = unlisten();
    __host.answer(1, { ok: true, result: null });
    await done;
  });
  assert.deepEqual(JSON.parse(await page.evaluate(() => __host.posted[1])).args, { event: 'score', eventId: 17 });
  assert.equal(await deliver(good), 1);

  // The next document has a token of its own: a delivery meant for this one misses it.
  await page.reload();
  const second = await page.evaluate(() => {
    window.__heard = [];
    __SHELL__.event.listen('score', (e) => __heard.push(e));
    return JSON.parse(__host.posted[0]).args;
  });
  assert.notEqual(second.token, token);
  assert.equal(second.handler, handler, 'handler numbers start over in each document');
  assert.equal(await deliver(good), 0);
  assert.equal(await deliver(['score', good[1], [[17, handler, second.token]]]), 1);
});

test('the global object cannot be replaced or changed', TIMEOUT, async (t) => {
  const page = await openBridge(t);
  const result = await page.evaluate(() => {
    const original = window.__SHELL__;
    try { window.__SHELL__ = {}; } catch (e) { /* non-writable */ }
    try { original.core.invoke = () => Promise.resolve('forged'); } catch (e) { /* frozen */ }
    try { delete window.__SHELL__; } catch (e) { /* non-configurable */ }
    return { same: window.__SHELL__ === original, frozen: Object.isFrozen(original.core) && Object.isFrozen(original),
             invoke: original.core.invoke.toString().includes('forged') };
  });
  assert.deepEqual(result, { same: true, frozen: true, invoke: false });
});

// A frame inside a frame on an engine that never shows it to the host: its call must not
// wait for an answer that cannot come, unless the host's document script said it hears them.
test('a frame inside a frame is refused at once unless the host hears such frames', TIMEOUT, async (t) => {
  const HEARD = 'Object.defineProperty(window, "__SHELL_NESTED_FRAMES_HEARD__", {value: true});';
  const refused = 'the host could not be reached: this engine does not pass on calls from a frame inside a frame';
  for (const heard of [false, true]) {
    const opened = await site.open({ shell: false, script: false,
      before: WEBVIEW_STAND_IN + bridgeText + (heard ? HEARD : '') });
    t.after(() => opened.context.close());
    const page = opened.page;
    await page.goto(site.url('blank.html'));
    // Each at its own address: Chromium refuses a frame at the address of one it is inside.
    const addFrame = (frame, depth) => frame.evaluate((src) => new Promise((resolve) => {
      const child = document.createElement('iframe');
      child.onload = () => resolve();
      child.src = src;
      document.body.appendChild(child);
    }), site.url('blank.html') + '?depth=' + depth);
    await addFrame(page.mainFrame(), 1);
    const child = page.mainFrame().childFrames()[0];
    await addFrame(child, 2);
    const grandchild = child.childFrames()[0];
    const cases = [['top', page.mainFrame(), true], ['child', child, true], ['grandchild', grandchild, heard]];
    for (const [name, frame, posted] of cases) {
      const outcome = await frame.evaluate(() => {
        let settled;
        __SHELL__.core.invoke('plugin:app|name').then((r) => { settled = { ok: r }; }, (e) => { settled = { error: String(e) }; });
        return new Promise((r) => setTimeout(r, 20)).then(() => ({ posted: __host.posted.length, settled }));
      });
      assert.deepEqual(outcome, posted ? { posted: 1, settled: undefined } : { posted: 0, settled: { error: refused } },
        `${name}, host ${heard ? 'hears' : 'does not hear'} nested frames`);
    }
  }
});
