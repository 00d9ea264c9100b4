#!/usr/bin/python3
"""A flood of event listeners in the real client: the page registers listeners until the
host refuses one (or a ceiling is reached), then emits events with a large payload to all
of them. Prints how many registered, the refusal, how many deliveries the page heard, the
time, the host process's peak resident memory (VmHWM) and the process tree's PSS before,
at peak and after. Writes bench/results/listener_flood.json. Never passes or fails on
figures.

    bench/listener_flood.py [listeners] [payload_kib] [emits]
        (default 1200, 256 and 2; run as root, needs a built client; QUILLABRONT_CLIENT
        picks another build)
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

from flood import Sampler, finish_report, pss_kib  # noqa: E402  (beside this file)

ARGS = [a for a in sys.argv[1:] if a.isdigit()]
LISTENERS = int(ARGS[0]) if ARGS else 1200
PAYLOAD_KIB = int(ARGS[1]) if len(ARGS) > 1 else 256
EMITS = int(ARGS[2]) if len(ARGS) > 2 else 2

FLOOD = r"""
(async function (ceiling, payloadBytes, emits) {
  var heard = 0, registered = 0, refusal = null;
  for (var i = 0; i < ceiling; i++) {
    try {
      await window.__SHELL__.event.listen("flood", function () { heard++; });
      registered++;
    } catch (e) {
      refusal = String(e);
      break;
    }
  }
  var payload = { text: "x".repeat(payloadBytes) };
  var start = performance.now();
  var answers = [];
  for (var k = 0; k < emits; k++)
    answers.push(await window.__SHELL__.event.emit("flood", payload).then(
        function () { return "ok"; }, function (e) { return String(e).slice(0, 160); }));
  var expected = registered * answers.filter(function (a) { return a === "ok"; }).length;
  var deadline = performance.now() + 120000;
  while (heard < expected && performance.now() < deadline) await new Promise(function (r) { setTimeout(r, 50); });
  return { registered: registered, refusal: refusal, emits: answers, heard: heard, expected: expected,
           delivered_ms: performance.now() - start };
})(%d, %d, %d)
"""


def peak_rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


class ListenerFlood(unittest.TestCase):
    def test_measure(self):
        session = harness.Session(self)
        site = session.site()
        client = session.start_client()
        session.main_window()
        site.wait_load()
        time.sleep(3)  # let start-up work finish before the baseline
        before = pss_kib(client.pid)
        host_before = peak_rss_kib(client.pid)

        sampler = Sampler(client.pid)
        sampler.start()
        answer = site.run_js(FLOOD % (LISTENERS, PAYLOAD_KIB * 1024, EMITS), timeout=1800)
        sampler.done.set()
        sampler.join()
        self.assertNotIn("error", answer, answer)
        figures = answer["result"]
        host_peak = peak_rss_kib(client.pid)
        time.sleep(5)
        after = pss_kib(client.pid)

        result = {
            "engine": "WebKitGTK",
            "listeners_tried": LISTENERS,
            "payload_kib": PAYLOAD_KIB,
            "page": figures,
            "host_peak_rss_kib": {"before_flood": host_before, "after_flood": host_peak},
            "tree_pss_kib": {"before": before, "peak": max(sampler.peak, before), "after": after},
            "client_still_running": client.popen.poll() is None,
        }
        print("\nListener flood: %d listeners tried, %d KiB payload, %d emits" % (LISTENERS, PAYLOAD_KIB, EMITS))
        print("  registered            %10d   refusal: %s" % (figures["registered"], figures["refusal"]))
        print("  emits                 %s" % figures["emits"])
        print("  heard / expected      %10d / %d in %.0f ms" % (figures["heard"], figures["expected"],
                                                              figures["delivered_ms"]))
        print("  host peak RSS         before %.1f MiB, after the flood %.1f MiB" % (host_before / 1024, host_peak / 1024))
        finish_report("listener_flood", result, before, result["tree_pss_kib"]["peak"], after,
                      result["client_still_running"])


if __name__ == "__main__":
    harness.enter_sandbox()
    unittest.main(argv=[sys.argv[0]], verbosity=1)
