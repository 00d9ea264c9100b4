// Bridge probe for frames: tries every way to the host that a page of this document has
// and reports each outcome to this site as {event: "probe", kind, ...}. The kind comes
// from ?kind= or window.__probeKind. Kind "foreign" also makes a srcdoc frame and an
// about:blank frame of its own and probes from inside them; kind "events" tries to listen
// and emits to the top document instead.
(function () {
  "use strict";
  var query = /[?&]kind=([a-z-]+)/.exec(location.search);
  var kind = window.__probeKind || (query && query[1]) || "unnamed";
  var probeUrl = document.currentScript.src;
  var RAW_ID = 900;

  function report(body) {
    body.event = "probe";
    body.kind = kind;
    return fetch(new URL("/__report", probeUrl), { method: "POST", body: JSON.stringify(body), mode: "cors" });
  }
  // {ok: value}, {error: text} or {pending: true} when nothing came back in time.
  function settle(start, ms) {
    return new Promise(function (resolve) {
      var timer = setTimeout(function () { resolve({ pending: true }); }, ms);
      var done = function (outcome) { clearTimeout(timer); resolve(outcome); };
      try {
        Promise.resolve(start()).then(function (r) { done({ ok: r }); }, function (e) { done({ error: String(e) }); });
      } catch (e) {
        done({ thrown: String(e) });
      }
    });
  }
  // A call sent straight as the channel's DOM event, bypassing the bridge, with the game's
  // origin written into it; the answer is read straight from the answer event.
  function rawCall(target) {
    return settle(function () {
      return new Promise(function (resolve, reject) {
        target.addEventListener("shell-bridge:answer", function (e) {
          var answer = JSON.parse(e.detail);
          if (answer.id !== RAW_ID) return;
          if (answer.ok) resolve(answer.result); else reject(answer.error);
        });
        var call = { id: RAW_ID, cmd: "plugin:app|name", args: {}, origin: "https://play.quillabront.com" };
        var taken = !target.dispatchEvent(new CustomEvent("shell-bridge:call", { detail: JSON.stringify(call), cancelable: true }));
        if (!taken) reject("not taken");
      });
    }, 5000);
  }
  function attempt(start) {
    try {
      return start();
    } catch (e) {
      return { thrown: String(e) };
    }
  }
  function invoke(shell) {
    return settle(function () { return shell.core.invoke("plugin:app|name"); }, 5000);
  }

  async function probe() {
    var result = { origin: self.origin };
    result.shell = typeof window.__SHELL__;
    result.handler = typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.shell);
    if (window.__SHELL__) result.invoke = await invoke(window.__SHELL__);
    // The page world claims the game's origin for itself; the bridge must not believe it.
    try {
      Object.defineProperty(window, "origin", { get: function () { return "https://play.quillabront.com"; } });
      result.originClaimed = window.origin === "https://play.quillabront.com";
    } catch (e) {
      result.originClaimed = String(e);
    }
    if (window.__SHELL__) result.invokeAfterOriginClaim = await invoke(window.__SHELL__);
    result.raw = await rawCall(document);
    // Frames reach into the documents above them where they may.
    result.parent = await attempt(function () { return invoke(parent.__SHELL__); });
    result.topDocument = await attempt(function () { return rawCall(top.document); });
    return result;
  }

  async function probeEvents() {
    var heard = [];
    var listen = await settle(function () {
      return window.__SHELL__.event.listen("frame-event", function (e) { heard.push(e.event); })
        .then(function () { return "listening"; });
    }, 5000);
    var emit = await settle(function () { return window.__SHELL__.event.emit("top-event", { from: kind }); }, 5000);
    await new Promise(function (r) { setTimeout(r, 1000); });
    return { listen: listen, emit: emit, heard: heard };
  }

  function nested(frameKind, setUp) {
    var frame = document.createElement("iframe");
    setUp(frame);
    document.body.appendChild(frame);
    return frame;
  }

  async function main() {
    try {
      await report(kind === "events" ? await probeEvents() : await probe());
    } catch (e) {
      await report({ failed: String(e) });
    }
    if (kind !== "foreign") return;
    nested("srcdoc", function (frame) {
      frame.srcdoc = "<script>window.__probeKind = 'foreign-srcdoc';<\/script><script src='" + probeUrl + "'><\/script>";
    });
    var blank = nested("blank", function () {});
    blank.contentWindow.__probeKind = "foreign-blank";
    var script = blank.contentDocument.createElement("script");
    script.src = probeUrl;
    blank.contentDocument.body.appendChild(script);
  }
  main();
})();
