// Measures call round trips from inside the client's page (after bench/timing.js); the
// result goes back to the test site. Three rows: the bridge's invoke of a granted
// built-in; the same channel with a call the host rejects unread (the page's DOM event,
// the isolated world, the engine's script message and back, without dispatch); and the
// engine's own in-page message round trip (MessageChannel), which involves no host at all.
(function () {
  "use strict";
  window.__benchBridge = async function (count) {
    var time = window.__benchTime;
    var channel = new MessageChannel();
    var pending = null;
    channel.port2.onmessage = function (e) { channel.port2.postMessage(e.data); };
    channel.port1.onmessage = function () { var done = pending; pending = null; done(); };
    var unread = null;
    document.addEventListener("shell-bridge:answer", function () { if (unread) { var done = unread; unread = null; done(); } });
    function invoke() { return window.__SHELL__.core.invoke("plugin:app|version"); }
    await time(50, invoke);  // warm-up
    return {
      invoke: await time(count, invoke),
      transport_only: await time(count, function () {
        return new Promise(function (resolve) {
          unread = resolve;
          document.dispatchEvent(new CustomEvent("shell-bridge:call", { detail: "{}", cancelable: true }));
        });
      }),
      engine_message: await time(count, function () {
        return new Promise(function (resolve) { pending = resolve; channel.port1.postMessage("ping"); });
      })
    };
  };
})();
