#!/usr/bin/python3
"""Plays the behaviour rows (rows.py) of the given areas on one engine:

    tests/behaviour/run.py x11|wayland|wine AREA [AREA...]
    tests/behaviour/run.py ENGINE all (every area with rows for ENGINE)
    tests/behaviour/run.py areas [ENGINE]  (lists the areas, or those with rows for ENGINE)
    tests/behaviour/run.py counts     (rows per area and engine, as FOLDED.md gives them)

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
if ENGINE == "areas":  # for the build: the areas (with a row for the engine named), one a line
    sys.path.insert(0, HERE)
    import rows
    engine = sys.argv[2] if len(sys.argv) > 2 else None
    print("\n".join(a for a in rows.AREAS if not engine or any(r.area == a and r.runs_on(engine) for r in rows.ROWS)))
    sys.exit(0)
if ENGINE == "counts":  # for FOLDED.md: rows per area and per engine, and where they differ
    sys.path.insert(0, HERE)
    import rows

    def differs(row):
        # An outcome one engine gets otherwise; an outcome only one engine checks is no difference.
        return any(key in outcome and outcome[key] != value for changed in row.differs.values()
                   for (_, outcome), other in zip(row.steps, changed) for key, value in other.items())
    engines = ("x11", "wine", "wayland")
    print("| area | rows | " + " | ".join(engines) + " | one engine only | engines differ |")
    print("| --- |" + " --- |" * (len(engines) + 3))
    for area in rows.AREAS + [None]:
        mine = [r for r in rows.ROWS if area is None or r.area == area]
        print("| %s | %d | " % (area or "all", len(mine)) + " | ".join(str(sum(r.runs_on(e) for r in mine))
                                                                       for e in engines)
              + " | %d | %d |" % (sum(bool(r.only) for r in mine), sum(differs(r) for r in mine)))
    sys.exit(0)
if ENGINE not in ("x11", "wayland", "wine"):
    sys.exit("usage: run.py x11|wayland|wine AREA [AREA...] | run.py areas | run.py counts")
sys.path[:0] = [HERE, os.path.join(TESTS, "windows" if ENGINE == "wine" else "e2e")]

import harness  # noqa: E402  (the engine's own harness, found through the path above)
import checks  # noqa: E402
import rows  # noqa: E402

AREAS = sys.argv[2:]
if AREAS == ["all"]:  # every area with a row for this engine
    AREAS = [a for a in rows.AREAS if any(r.area == a and r.runs_on(ENGINE) for r in rows.ROWS)]
unknown = sorted(set(AREAS) - set(rows.AREAS))
if not AREAS or unknown:
    sys.exit("areas: %s%s" % (", ".join(rows.AREAS), "; unknown: %s" % unknown if unknown else ""))


def play_area(test, driver, area):
    running = None  # the situation the running client was started in
    for row in [r for r in rows.ROWS if r.area == area and (ENGINE != "wayland" or r.wayland)]:
        with test.subTest(row=row.name):
            if not row.runs_on(ENGINE):
                print("  skipped on %s: %s (%s)" % (ENGINE, row.name, row.why), file=sys.stderr)
                continue
            if running != row.situation or row.fresh:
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
                if row.fresh or state["fullscreen"] or state["minimized"] or not state["maximized"]:
                    running = None
            except BaseException:
                running = None  # the next row starts afresh
                raise
    driver.stop()


if ENGINE == "x11":
    from x11_driver import X11Driver as EngineDriver
    Base = unittest.TestCase
elif ENGINE == "wayland":
    from wayland_driver import WaylandDriver as EngineDriver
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
    if ENGINE != "wine":
        harness.enter_sandbox()  # re-runs this program, with its arguments, in its namespaces
    elif "WINE" not in os.environ:
        session = os.path.join(TESTS, "windows", "in_wine_session.sh")
        os.execv(session, [session, sys.executable, os.path.abspath(sys.argv[0])] + sys.argv[1:])
    result = unittest.main(module="__main__", argv=sys.argv[:1], exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
