// Measures call round trips from inside the page; the result goes back to the test site.
// Three rows: the bridge's invoke of a granted built-in, the same transport with a call
// the host rejects unread (transport and parsing only), and the engine's own in-page
// message round trip (MessageChannel), which involves no host at all.
(function () {
  "use strict";
  function percentile(sorted, p) { return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]; }
  function summary(samples) {
    var sorted = samples.slice().sort(function (a, b) { return a - b; });
    return { calls: samples.length, median_ms: percentile(sorted, 0.5), p99_ms: percentile(sorted, 0.99) };
  }
  // The engine coarsens performance.now() to whole milliseconds, so calls are timed in
  // blocks of ten and each block's mean stands for its calls (0.1 ms resolution).
  var BLOCK = 10;
  async function time(count, once) {
    var samples = [];
    var begin = performance.now();
    for (var i = 0; i < count; i += BLOCK) {
      var start = performance.now();
      for (var j = 0; j < BLOCK; j++) await once();
      var each = (performance.now() - start) / BLOCK;
      for (var k = 0; k < BLOCK; k++) samples.push(each);
    }
    var result = summary(samples);
    result.mean_ms = (performance.now() - begin) / samples.length;
    return result;
  }
  window.__benchBridge = async function (count) {
    var endpoint = window.chrome && window.chrome.webview ? "http://shell-ipc.localhost/" : "shell-ipc://localhost/";
    var channel = new MessageChannel();
    var pending = null;
    channel.port2.onmessage = function (e) { channel.port2.postMessage(e.data); };
    channel.port1.onmessage = function () { var done = pending; pending = null; done(); };
    await time(50, function () { return window.__SHELL__.core.invoke("plugin:app|version"); });  // warm-up
    return {
      invoke: await time(count, function () { return window.__SHELL__.core.invoke("plugin:app|version"); }),
      transport_only: await time(count, function () {
        return fetch(endpoint, { method: "POST", body: "{}" }).then(function (r) { return r.text(); });
      }),
      engine_message: await time(count, function () {
        return new Promise(function (resolve) { pending = resolve; channel.port1.postMessage("ping"); });
      })
    };
  };
})();
