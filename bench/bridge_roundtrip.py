#!/usr/bin/python3
"""Bridge round trip in the real client (median and 99th percentile over many calls)
beside the engine's bare channels, in one run:
  invoke          the bridge's invoke of a granted built-in, in the client's game page
                  (which sends a strict Content-Security-Policy);
  transport_only  the client's channel with a call the host rejects unread (no dispatch);
  engine_message  the engine's in-page MessageChannel round trip, no host at all;
  bare_channel    a script message with reply from an isolated world, answered at once,
                  in a plain web view with no shell (bench/engine_channels);
  scheme_fetch    the earlier transport: a fetch of a custom scheme answered at once, from
                  a page of the game's origin without a policy (same program; the client
                  itself no longer has that path).
Prints a table and writes bench/results/bridge_roundtrip.json. Never passes or fails on time.

    bench/bridge_roundtrip.py [calls]      (default 2000; run as root, needs a built client)
"""

import json
import os
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402

CALLS = int(sys.argv[1]) if len(sys.argv) > 1 and sys.argv[1].isdigit() else 2000
ENGINE_CHANNELS = os.environ.get("QUILLABRONT_ENGINE_CHANNELS",
                                 os.path.join(harness.ROOT, "build", "bench", "engine_channels", "engine_channels"))
ROWS = ["invoke", "transport_only", "engine_message", "bare_channel", "scheme_fetch"]


def engine_channels(session):
    """The bare channel and the scheme fetch, from the bench-only program in the same X server."""
    if not os.access(ENGINE_CHANNELS, os.X_OK):
        print("(no %s: build the engine_channels target for the reference rows)" % ENGINE_CHANNELS)
        return {}
    folder = os.path.join(HERE, "engine_channels")
    env = dict(session.env, GSK_RENDERER="cairo")
    done = subprocess.run([ENGINE_CHANNELS, os.path.join(folder, "page.html"), os.path.join(folder, "world.js"),
                           os.path.join(HERE, "timing.js"), str(CALLS)],
                          env=env, capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        print("engine_channels failed (%d): %s" % (done.returncode, done.stderr.strip()[-400:]))
        return {}
    figures = json.loads(done.stdout.strip().splitlines()[-1])
    if "error" in figures:
        print("engine_channels page failed: %s" % figures["error"])
    return {k: v for k, v in figures.items() if k in ROWS}


class BridgeRoundTrip(unittest.TestCase):
    def test_measure(self):
        session = harness.Session(self)
        site = session.site()
        for source, name in [("timing.js", "timing.js"), ("bridge_page.js", "bench.js")]:
            shutil.copy(os.path.join(HERE, source), os.path.join(site.root, name))
        client = session.start_client()
        session.main_window()
        site.wait_load()
        site.run_js("Promise.all(['/timing.js', '/bench.js'].map(function (src) { return new Promise(function (r) {"
                    " var s = document.createElement('script'); s.src = src; s.onload = r;"
                    " document.head.appendChild(s); }); }))")
        answer = site.run_js("window.__benchBridge(%d)" % CALLS, timeout=600)
        self.assertNotIn("error", answer, answer)
        figures = answer["result"]
        client.stop()
        figures.update(engine_channels(session))

        base = (figures.get("bare_channel") or {}).get("median_ms") or 0
        print("\nBridge round trip in WebKitGTK, %d sequential calls each" % CALLS)
        print("(per-call times from blocks of 10 calls; the engine's clock has 1 ms steps)")
        print("%-16s %10s %10s %10s %18s" % ("", "mean ms", "median ms", "p99 ms", "median / bare"))
        for name in ROWS:
            row = figures.get(name)
            if not row:
                print("%-16s %10s" % (name, "-"))
                continue
            ratio = "%.2f" % (row["median_ms"] / base) if base else "-"
            print("%-16s %10.3f %10.3f %10.3f %18s" % (name, row["mean_ms"], row["median_ms"], row["p99_ms"], ratio))
        out = os.path.join(HERE, "results")
        os.makedirs(out, exist_ok=True)
        with open(os.path.join(out, "bridge_roundtrip.json"), "w") as f:
            json.dump({"engine": "WebKitGTK", "calls": CALLS, "figures": figures}, f, indent=2)


if __name__ == "__main__":
    harness.enter_sandbox()
    unittest.main(argv=[sys.argv[0]], verbosity=1)
