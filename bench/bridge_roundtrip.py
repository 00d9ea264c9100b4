#!/usr/bin/python3
"""Bridge round trip in the real client: median and 99th percentile over many calls,
next to the same transport without dispatch and the engine's in-page message round trip.
Prints a table and writes bench/results/bridge_roundtrip.json. Never passes or fails on time.

    bench/bridge_roundtrip.py [calls]      (default 2000; run as root, needs a built client)
"""

import json
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

CALLS = int(sys.argv[1]) if len(sys.argv) > 1 and sys.argv[1].isdigit() else 2000


class BridgeRoundTrip(unittest.TestCase):
    def test_measure(self):
        session = harness.Session(self)
        site = session.site()
        shutil.copy(os.path.join(harness.ROOT, "bench", "bridge_page.js"), os.path.join(site.root, "bench.js"))
        session.start_client()
        session.main_window()
        site.wait_load()
        site.run_js("new Promise(function (r) { var s = document.createElement('script');"
                    " s.src = '/bench.js'; s.onload = r; document.head.appendChild(s); })")
        answer = site.run_js("window.__benchBridge(%d)" % CALLS, timeout=600)
        self.assertNotIn("error", answer, answer)
        figures = answer["result"]
        base = figures["engine_message"]["median_ms"] or 1e-9
        print("\nBridge round trip in WebKitGTK, %d sequential calls each" % CALLS)
        print("(per-call times from blocks of 10 calls; the engine's clock has 1 ms steps)")
        print("%-16s %10s %10s %10s %14s" % ("", "mean ms", "median ms", "p99 ms", "median ratio"))
        for name in ["invoke", "transport_only", "engine_message"]:
            row = figures[name]
            print("%-16s %10.3f %10.3f %10.3f %14.1f" % (name, row["mean_ms"], row["median_ms"], row["p99_ms"],
                                                         row["median_ms"] / base))
        out = os.path.join(harness.ROOT, "bench", "results")
        os.makedirs(out, exist_ok=True)
        with open(os.path.join(out, "bridge_roundtrip.json"), "w") as f:
            json.dump({"engine": "WebKitGTK", "calls": CALLS, "figures": figures}, f, indent=2)


if __name__ == "__main__":
    harness.enter_sandbox()
    unittest.main(argv=[sys.argv[0]], verbosity=1)
