#!/usr/bin/python3
"""Plays the behaviour rows (rows.py) of the given areas on one engine:

    tests/behaviour/run.py x11|wayland|wine AREA[:K/N] [AREA...]  (:K/N: the K-th of N shards)
    tests/behaviour/run.py ENGINE all (every area with rows for ENGINE)
    tests/behaviour/run.py areas [ENGINE]  (lists the areas, or those with rows for ENGINE)
    tests/behaviour/run.py counts     (rows per area and engine, as FOLDED.md gives them)
    tests/behaviour/run.py units ENGINE [SESSIONS]  (the CTest tests, each with its session)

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
if ENGINE == "units":  # for the build: the CTest tests of an engine, "UNIT SESSION" a line
    # An area with many rows is played in shards side by side (rows share nothing but a
    # client they could each start); each unit goes to the least loaded of SESSIONS
    # sessions (Wine's: one client at a time in each), by a rough cost of its rows.
    sys.path.insert(0, HERE)
    import rows
    engine, sessions = sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 1

    def cost(row):
        waits = sum(a[1] for a, _ in row.steps if a[0] in ("wait", "minimize for"))
        return len(row.steps) + waits + (5 if row.fresh or row.situation else 0)
    units = []
    for area in rows.AREAS:
        mine = [r for r in rows.ROWS if r.area == area and r.runs_on(engine)]
        if not mine:
            continue
        shards = min(3, -(-len(mine) // 15)) if engine == "x11" else 1
        for k in range(shards):
            name = area if shards == 1 else "%s:%d/%d" % (area, k + 1, shards)
            units.append((sum(cost(r) for r in mine[k::shards]), name))
    load = [0] * sessions
    for weight, name in sorted(units, reverse=True):
        session = load.index(min(load))
        load[session] += weight
        print(name, session)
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
# AREA:K/N plays the K-th of N shards of the area's rows (every N-th row for this engine).
SHARDS = {a.split(":")[0]: tuple(int(n) for n in a.split(":")[1].split("/")) for a in AREAS if ":" in a}
AREAS = [a.split(":")[0] for a in AREAS]
unknown = sorted(set(AREAS) - set(rows.AREAS))
if not AREAS or unknown:
    sys.exit("areas: %s%s" % (", ".join(rows.AREAS), "; unknown: %s" % unknown if unknown else ""))


def play_area(test, driver, area):
    running = None  # the situation the running client was started in
    mine = [r for r in rows.ROWS if r.area == area and (ENGINE != "wayland" or r.wayland)]
    if area in SHARDS:
        k, n = SHARDS[area]
        mine = [r for r in mine if r.runs_on(ENGINE)][k - 1::n]
    for row in mine:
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
