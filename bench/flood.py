#!/usr/bin/python3
"""A flood of page calls in the real client: the page fires many invokes without waiting
for each (Promise.all over chunks), plus a few calls larger than the bridge's size limit.
Prints the time to settle, calls per second, the client's process-tree memory (PSS)
before, at peak and after, and the round trip of a toggle_fullscreen call made right
after the flood. Writes bench/results/flood.json. Never passes or fails on time.

    bench/flood.py [calls] [chunk]      (default 100000 and 1000; run as root, needs a built client)
"""

import json
import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

import process_tree  # noqa: E402  (beside this file)

ARGS = [a for a in sys.argv[1:] if a.isdigit()]
CALLS = int(ARGS[0]) if ARGS else 100000
CHUNK = int(ARGS[1]) if len(ARGS) > 1 else 1000
# The bridge refuses calls above 1 MiB unread; these are twice that.
OVERSIZED_BYTES = 2 * 1024 * 1024
OVERSIZED_RAW = 3      # raised straight as the channel's DOM event
OVERSIZED_INVOKES = 2  # sent through invoke with an oversized argument

# Runs in the page. Every call counts as settled once its promise resolves or rejects;
# the oversized calls go out half way through, among the ordinary ones.
FLOOD = r"""
(async function (total, chunk, oversizedBytes, rawCount, invokeCount) {
  var big = "x".repeat(oversizedBytes);
  // Raw oversized calls go straight onto the channel as its DOM event; the host refuses
  // them unread, so their answers carry no id and are taken in order.
  var rawWaiting = [];
  document.addEventListener("shell-bridge:answer", function (e) {
    if (JSON.parse(e.detail).id === null && rawWaiting.length) rawWaiting.shift()({ how: "event", answer: e.detail.slice(0, 200) });
  });
  function rawOversized() {
    return new Promise(function (resolve) {
      rawWaiting.push(resolve);
      if (document.dispatchEvent(new CustomEvent("shell-bridge:call", { detail: big, cancelable: true })))
        resolve({ how: "event", error: "not taken" });
    });
  }
  var ok = 0, failed = 0, errors = {};
  function count(e) { failed++; var k = String(e).slice(0, 120); errors[k] = (errors[k] || 0) + 1; }
  var oversized = [];
  function sendOversized() {
    for (var i = 0; i < rawCount; i++) oversized.push(rawOversized());
    for (var j = 0; j < invokeCount; j++)
      oversized.push(window.__SHELL__.core.invoke("plugin:app|version", { padding: big })
        .then(function (r) { return { how: "invoke", result: r }; },
              function (e) { return { how: "invoke", error: String(e).slice(0, 200) }; }));
  }
  var start = performance.now();
  for (var i = 0; i < total; i += chunk) {
    if (i <= total / 2 && total / 2 < i + chunk) sendOversized();
    var batch = [];
    for (var j = i; j < Math.min(total, i + chunk); j++)
      batch.push(window.__SHELL__.core.invoke("plugin:app|version").then(function () { ok++; }, count));
    await Promise.all(batch);
  }
  var oversizedAnswers = await Promise.all(oversized);
  var settled = performance.now() - start;
  var toggleStart = performance.now();
  var toggle = await window.__SHELL__.core.invoke("toggle_fullscreen").then(
      function (r) { return { ok: r }; }, function (e) { return { error: String(e) }; });
  var toggleMs = performance.now() - toggleStart;
  return { settle_ms: settled, ok: ok, failed: failed, errors: errors, oversized: oversizedAnswers,
           toggle: toggle, toggle_ms: toggleMs };
})(%d, %d, %d, %d, %d)
"""


def pss_kib(pid):
    """Proportional set size of pid's whole process tree, in KiB."""
    return process_tree.tree_pss(pid)[0]


def finish_report(name, result, before, peak, after, still_running):
    """Ends a flood's printed figures with the process tree's PSS and whether the client
    survived, and writes the result to bench/results/<name>.json."""
    print("  process-tree PSS      before %.1f MiB, peak %.1f MiB, after %.1f MiB"
          % (before / 1024, peak / 1024, after / 1024))
    print("  client still running  %s" % still_running)
    out = os.path.join(harness.ROOT, "bench", "results")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, name + ".json"), "w") as f:
        json.dump(result, f, indent=2)


class Sampler(threading.Thread):
    """Samples the tree's PSS until stopped; keeps the largest figure."""

    def __init__(self, pid, interval=0.25):
        super().__init__(daemon=True)
        self.pid, self.interval, self.peak, self.samples = pid, interval, 0, 0
        self.done = threading.Event()

    def run(self):
        while not self.done.is_set():
            self.peak = max(self.peak, pss_kib(self.pid))
            self.samples += 1
            self.done.wait(self.interval)


class Flood(unittest.TestCase):
    def test_measure(self):
        session = harness.Session(self)
        site = session.site()
        client = session.start_client()
        window = session.main_window()
        site.wait_load()
        time.sleep(3)  # let start-up work finish before the baseline
        before = pss_kib(client.pid)

        sampler = Sampler(client.pid)
        sampler.start()
        wall = time.monotonic()
        answer = site.run_js(FLOOD % (CALLS, CHUNK, OVERSIZED_BYTES, OVERSIZED_RAW, OVERSIZED_INVOKES), timeout=3600)
        wall = time.monotonic() - wall
        sampler.done.set()
        sampler.join()
        self.assertNotIn("error", answer, answer)
        figures = answer["result"]

        # The host is still in charge of its window: the toggle took effect.
        fullscreen_seen = False
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not fullscreen_seen:
            fullscreen_seen = "FULLSCREEN" in session.wm_state(window)
            time.sleep(0.05)
        site.run_js("window.__SHELL__.core.invoke('toggle_fullscreen')")
        time.sleep(5)
        after = pss_kib(client.pid)
        still_running = client.popen.poll() is None

        settle_s = figures["settle_ms"] / 1000.0
        result = {
            "engine": "WebKitGTK",
            "calls": CALLS,
            "chunk": CHUNK,
            "settle_s": round(settle_s, 3),
            "calls_per_s": round(CALLS / settle_s, 1) if settle_s > 0 else None,
            "answered_ok": figures["ok"],
            "rejected": figures["failed"],
            "rejections": figures["errors"],
            "oversized_bytes": OVERSIZED_BYTES,
            "oversized_answers": figures["oversized"],
            "pss_kib": {"before": before, "peak": max(sampler.peak, before), "after": after},
            "pss_samples": sampler.samples,
            "toggle_fullscreen_after_flood": {"answer": figures["toggle"], "round_trip_ms": figures["toggle_ms"],
                                              "window_went_fullscreen": fullscreen_seen},
            "client_still_running": still_running,
            "wall_s_including_test_site": round(wall, 3),
        }
        print("\nFlood of %d invokes (chunks of %d) in WebKitGTK" % (CALLS, CHUNK))
        print("  settled in            %10.2f s" % settle_s)
        print("  calls per second      %10.0f" % (result["calls_per_s"] or 0))
        print("  answered / rejected   %10d / %d" % (figures["ok"], figures["failed"]))
        for text, n in figures["errors"].items():
            print("    %6d x %s" % (n, text))
        print("  oversized calls (%d bytes):" % OVERSIZED_BYTES)
        for o in figures["oversized"]:
            print("    %s" % json.dumps(o)[:160])
        print("  toggle_fullscreen     %s in %.1f ms; window went fullscreen: %s"
              % (json.dumps(figures["toggle"]), figures["toggle_ms"], fullscreen_seen))
        finish_report("flood", result, before, result["pss_kib"]["peak"], after, still_running)


if __name__ == "__main__":
    harness.enter_sandbox()
    unittest.main(argv=[sys.argv[0]], verbosity=1)
