#!/usr/bin/python3
"""Plays the behaviour rows (rows.py) of the given areas on one engine:

    tests/behaviour/run.py x11|wine AREA [AREA...]
    tests/behaviour/run.py areas      (lists the areas)

One test per area; each row is a subtest. Rows of an area share one client while they can:
a row that needs other surroundings, and every row after a failure, starts a new one.
Rows the engine cannot run are listed as skipped, with the row's reason.
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
ENGINE = sys.argv[1] if len(sys.argv) > 1 else ""
if ENGINE == "areas":  # for the build: the areas, one a line
    sys.path.insert(0, HERE)
    import rows
    print("\n".join(rows.AREAS))
    sys.exit(0)
if ENGINE not in ("x11", "wine"):
    sys.exit("usage: run.py x11|wine AREA [AREA...] | run.py areas")
sys.path[:0] = [HERE, os.path.join(TESTS, "e2e" if ENGINE == "x11" else "windows")]

import harness  # noqa: E402  (the engine's own harness, found through the path above)
import checks  # noqa: E402
import rows  # noqa: E402

AREAS = sys.argv[2:]
unknown = sorted(set(AREAS) - set(rows.AREAS))
if not AREAS or unknown:
    sys.exit("areas: %s%s" % (", ".join(rows.AREAS), "; unknown: %s" % unknown if unknown else ""))


def play_area(test, driver, area):
    running = None  # the situation the running client was started in
    for row in [r for r in rows.ROWS if r.area == area]:
        with test.subTest(row=row.name):
            if not row.runs_on(ENGINE):
                print("  skipped on %s: %s (%s)" % (ENGINE, row.name, row.why), file=sys.stderr)
                continue
            if running != row.situation:
                driver.stop()
                running = None
                driver.start(row.situation)
                running = row.situation
            try:
                driver.go_to(row.page)
                checks.play(test, driver, row, ENGINE)
                print("  played on %s: %s" % (ENGINE, row.name), file=sys.stderr)
                # A row that leaves the window other than maximized hands the next a new client.
                state = driver.window()
                if state["fullscreen"] or state["minimized"] or not state["maximized"]:
                    running = None
            except BaseException:
                running = None  # the next row starts afresh
                raise
    driver.stop()


if ENGINE == "x11":
    from x11_driver import X11Driver as EngineDriver
    Base = unittest.TestCase
else:
    from wine_driver import WineDriver as EngineDriver
    Base = harness.WineTest


class Behaviour(Base):
    pass


for name in AREAS:
    def test(self, area=name):
        driver = EngineDriver(self)
        self.addCleanup(driver.stop)
        play_area(self, driver, area)
    setattr(Behaviour, "test_" + name.replace(" ", "_").replace("-", "_"), test)


def main():
    if ENGINE == "x11":
        harness.enter_sandbox()  # re-runs this program, with its arguments, in its namespaces
    elif "WINE" not in os.environ:
        session = os.path.join(TESTS, "windows", "in_wine_session.sh")
        os.execv(session, [session, sys.executable, os.path.abspath(sys.argv[0])] + sys.argv[1:])
    result = unittest.main(module="__main__", argv=sys.argv[:1], exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
