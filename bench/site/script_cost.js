// Costs of the page start-up script, measured from inside a page of the site:
//
// - setItem: 10,000 localStorage.setItem calls of a mirrored key ("lowperf") and of a
//   key that is not mirrored, through whatever setItem the page has (the script's
//   wrapper when the host installed it), and 10,000 of the engine's own setItem, taken
//   from a fresh same-origin frame whose realm the script never touched (when the host
//   runs the script in the top-level frame only).
// - document start: the script's text evaluated as global code in fresh same-origin
//   frames, one evaluation per frame, so each run meets an untouched Storage prototype
//   and the site's real cookies and storage, as at a document start. An empty
//   evaluation in the same kind of frame is timed alike and subtracted. Once more with
//   frames that have already opened their storage and cookies (the script's own work).
// - cookies: reads and writes of document.cookie alone, which is what the script's
//   backups are made of.
//
// Clocks are coarse (WebKit steps performance.now() by whole milliseconds, Chromium
// by 0.1 ms or 5 us when cross-origin isolated), so calls are timed in blocks and a
// block's mean stands for each of its calls.
(function () {
  "use strict";

  var MIRRORED_KEYS = ["playerId", "roomCode", "reconnectSecret", "authToken", "aa", "lowperf"];
  var MIRRORED = "lowperf";
  var PLAIN = "benchPlainKey";

  function isNative(fn) {
    return typeof fn === "function" && /\[native code\]\s*\}\s*$/.test(Function.prototype.toString.call(fn));
  }

  function granularityMs() {
    var smallest = Infinity;
    for (var i = 0; i < 20; i++) {
      var a = performance.now();
      var b = a;
      while (b === a) b = performance.now();
      smallest = Math.min(smallest, b - a);
    }
    return smallest;
  }

  function summary(perCallMs, totalMs, calls, block) {
    var sorted = perCallMs.slice().sort(function (x, y) { return x - y; });
    return {
      calls: calls, block: block, blocks: sorted.length,
      mean_us: totalMs / calls * 1000,
      median_us: sorted[Math.floor(sorted.length / 2)] * 1000,
      min_us: sorted[0] * 1000,
      max_us: sorted[sorted.length - 1] * 1000
    };
  }

  function freshFrame() {
    var frame = document.createElement("iframe");
    frame.style.display = "none";
    document.body.appendChild(frame);
    return frame;
  }

  function clearMirrors(removeItem) {
    MIRRORED_KEYS.concat(["localGame"]).forEach(function (key) {
      removeItem(key);
      document.cookie = "__bak_" + key + "=; path=/; max-age=0";
    });
    removeItem(PLAIN);
  }

  // Times calls of once(i) in blocks; one block's mean stands for each of its calls.
  function timeCalls(once, calls, block) {
    var perCall = [];
    var begin = performance.now();
    for (var i = 0; i < calls; i += block) {
      var start = performance.now();
      for (var j = 0; j < block; j++) once(i + j);
      perCall.push((performance.now() - start) / block);
    }
    return summary(perCall, performance.now() - begin, calls, block);
  }

  function timeSetItem(setItem, key, calls, block) {
    // Values alternate so that every call really changes the stored item.
    return timeCalls(function (i) { setItem(key, i & 1 ? "1" : "0"); }, calls, block);
  }

  // opened: whether each frame has already touched its localStorage and cookies before
  // the timed evaluation. A document's first touch of either opens the engine's
  // connection to the site's storage; at a real document start the script pays for
  // that, but the page would pay for it at its own first touch anyway.
  function timeEvaluations(code, runs, block, opened) {
    var perCall = [];
    var total = 0;
    var effective = null;
    for (var done = 0; done < runs; done += block) {
      var frames = [];
      for (var i = 0; i < block; i++) frames.push(freshFrame());
      var windows = frames.map(function (f) { return f.contentWindow; });
      if (opened) {
        windows.forEach(function (w) { return w.localStorage.length + w.document.cookie.length; });
      }
      var start = performance.now();
      for (var k = 0; k < block; k++) windows[k].eval(code);
      var spent = performance.now() - start;
      total += spent;
      perCall.push(spent / block);
      if (effective === null) {
        // Proof that an evaluation in such a frame did the script's real work: its
        // wrapped setItem backs a mirrored key up in the site's cookies.
        var probe = "probe" + Math.random().toString(36).slice(2);
        windows[0].localStorage.setItem(MIRRORED, probe);
        effective = document.cookie.indexOf("__bak_" + MIRRORED + "=" + probe) !== -1;
      }
      frames.forEach(function (f) { f.remove(); });
    }
    var result = summary(perCall, total, runs, block);
    result.effective = effective;
    return result;
  }

  window.__benchScript = async function (options) {
    var calls = options.calls || 10000;
    var setBlock = options.setBlock || 500;
    var runs = options.runs || 300;
    var frameBlock = options.frameBlock || 100;

    var probeFrame = freshFrame();
    var native = probeFrame.contentWindow.Storage.prototype.setItem;
    var nativeRemove = probeFrame.contentWindow.Storage.prototype.removeItem;
    var figures = {
      granularity_ms: granularityMs(),
      cross_origin_isolated: !!window.crossOriginIsolated,
      page_set_item_wrapped: !isNative(Storage.prototype.setItem),
      frame_set_item_native: isNative(native)
    };
    var removeItem = function (key) { nativeRemove.call(localStorage, key); };
    clearMirrors(removeItem);

    var pageSet = function (key, value) { localStorage.setItem(key, value); };
    figures.set_item = {
      page_plain: timeSetItem(pageSet, PLAIN, calls, setBlock),
      page_mirrored: timeSetItem(pageSet, MIRRORED, calls, setBlock)
    };
    if (figures.frame_set_item_native) {
      var nativeSet = function (key, value) { native.call(localStorage, key, value); };
      figures.set_item.native_plain = timeSetItem(nativeSet, PLAIN, calls, setBlock);
    }
    clearMirrors(removeItem);

    // What the script's cookie work costs by itself: each read and each write of
    // document.cookie may be a round trip to the engine's network process.
    var cookieCalls = Math.max(100, Math.floor(calls / 10));
    figures.cookie = {
      read: timeCalls(function () { return document.cookie; }, cookieCalls, 50),
      write: timeCalls(function (i) { document.cookie = "benchCookie=" + (i & 1) + "; path=/; max-age=60"; },
                       cookieCalls, 50),
      write_then_read: timeCalls(function (i) {
        document.cookie = "benchCookie=" + (i & 1) + "; path=/; max-age=60";
        return document.cookie;
      }, cookieCalls, 50)
    };
    document.cookie = "benchCookie=; path=/; max-age=0";

    if (options.skipDocumentStart) {
      probeFrame.remove();
      return figures;
    }
    var text = await (await fetch("/page_start_up_script.js", { cache: "no-store" })).text();
    figures.document_start = {};
    // A first visit (no backups, no storage) and a returning player (all six keys in
    // storage and in their backup cookies: six cookie reads, nothing to restore).
    var states = {
      first_visit: function () { clearMirrors(removeItem); },
      returning: function () {
        MIRRORED_KEYS.forEach(function (key) {
          native.call(localStorage, key, "value-of-" + key);
          document.cookie = "__bak_" + key + "=value-of-" + key + "; path=/; max-age=600; SameSite=Lax";
        });
      }
    };
    // Warm-up: the first evaluations also compile the text.
    timeEvaluations(text, 20, 20, false);
    timeEvaluations("", 20, 20, false);
    for (var name in states) {
      states[name]();
      var script = timeEvaluations(text, runs, frameBlock, false);
      var opened = timeEvaluations(text, runs, frameBlock, true);
      var empty = timeEvaluations("", runs, frameBlock, false);
      figures.document_start[name] = {
        script: script, script_storage_opened: opened, empty: empty,
        net_mean_us: script.mean_us - empty.mean_us,
        net_median_us: script.median_us - empty.median_us,
        opened_net_median_us: opened.median_us - empty.median_us
      };
    }
    clearMirrors(removeItem);
    probeFrame.remove();
    return figures;
  };
})();
