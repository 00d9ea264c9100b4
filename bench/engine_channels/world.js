// The bench's isolated world: on request, times script messages with reply to the
// "bare" handler, shaped as the bridge's are ({origin, call}), and hands the figures back.
document.addEventListener("bench:run-bare", async function (event) {
  "use strict";
  var count = Number(event.detail);
  var handler = window.webkit.messageHandlers.bare;
  var call = JSON.stringify({ id: 1, cmd: "plugin:app|version", args: {} });
  function once() { return handler.postMessage({ origin: self.origin, call: call }); }
  await window.__benchTime(50, once);  // warm-up
  var figures = await window.__benchTime(count, once);
  document.dispatchEvent(new CustomEvent("bench:bare-done", { detail: JSON.stringify(figures) }));
});
