#!/usr/bin/python3
"""A one-second interval in a minimized window: how often it fires in the client and in
a Chromium window on the same machine. Figures only (run as root after building):

    bench/hidden_timers.py [seconds]

Each browser opens the local stand-in game page under Xvfb with openbox, the page starts
`setInterval(…, 1000)`, and the window manager minimizes the window for the given time
(20 s by default). Printed per browser: the ticks while the page was hidden, and the
shortest and longest gap between them.
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))
import harness  # noqa: E402

START = """(function () {
  window.__ticks = [];
  setInterval(function () { window.__ticks.push([performance.now(), document.visibilityState]); }, 1000);
  return true;
})()"""

CHROMIUM = ["/usr/bin/chromium", "--no-first-run", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--password-store=basic", "--no-sandbox"]


class _Cleanups:
    """What a test case offers the harness's session: cleanups, run in reverse."""

    def __init__(self):
        self.items = []

    def addCleanup(self, function, *args):
        self.items.append((function, args))

    def run(self):
        for function, args in reversed(self.items):
            function(*args)


def measure(session, site, command, seconds):
    loads = len(site.reports("load"))
    process = harness.Process(command, env=session.env)
    session.processes.append(process)
    try:
        site.wait_load(loads + 1, timeout=60)
        window = session.wait_until(
            lambda: next(iter(session.x(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)],
                                        check=False).split()), None), timeout=30, what="the browser's window")
        site.run_js(START)
        time.sleep(2)
        session.x(["xdotool", "windowminimize", "--sync", window])
        time.sleep(seconds + 1)
        session.x(["xdotool", "windowactivate", "--sync", window], check=False)
        time.sleep(1)
        hidden = [t for t, state in site.run_js("window.__ticks").get("result") if state == "hidden"]
        gaps = [(b - a) / 1000 for a, b in zip(hidden, hidden[1:])] or [0]
        return "%d ticks while hidden for %d s, gaps %.3f..%.3f s" % (len(hidden), seconds, min(gaps), max(gaps))
    finally:
        process.stop()


def main():
    harness.enter_sandbox()
    seconds = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    cleanups = _Cleanups()
    try:
        environment = harness.Environment.get()
        with open(os.path.join(os.path.dirname(environment.cert), "spki.txt")) as f:
            spki = f.read().strip()
        session = harness.Session(cleanups)
        site = session.site()
        browsers = [("client", [harness.CLIENT])]
        if os.path.exists(CHROMIUM[0]):
            home = os.path.join(session.dir, "chromium")
            browsers.append(("chromium", CHROMIUM + ["--user-data-dir=" + home,
                                                    "--ignore-certificate-errors-spki-list=" + spki,
                                                    "--app=https://%s/" % harness.GAME_HOST]))
        for name, command in browsers:
            print("%-9s %s" % (name, measure(session, site, command, seconds)), flush=True)
    finally:
        cleanups.run()


if __name__ == "__main__":
    main()
