#!/usr/bin/python3
"""Start-up, memory, page-script and size figures of the client next to surf and Chromium.

    bench/run.py [--runs N] [--quick] [--settle S] [--no-bridge]     (as root, after building)

Every browser opens the same local page under Xvfb (1920 x 1080, openbox maximizing every
window), inside the end-to-end tests' private namespace where the game site's name leads
to the local stand-in with a throwaway authority in the system bundle:

- the client: the release build itself, which reaches the stand-in under the real game
  site's name (no test build is needed), drawing as it chooses for this machine; once
  more with GTK's and WebKit's defaults forced back by the player's own variables;
- surf (Debian's, on WebKitGTK's GTK 3 port webkit2gtk-4.1, the same WebKit release as
  the client's webkitgtk-6.0): trusts the same system bundle;
- Chromium (Debian's, a real window with --app=...): verifies certificates through its
  own store, not the bundle file, so the stand-in's key is admitted by
  --ignore-certificate-errors-spki-list; it runs without its sandbox, as root must.

Cold starts are interleaved across the browsers, each with a fresh home (profile, cache,
data folders) and the file cache dropped first where the kernel allows it. Then frame
rates of a busy 2D canvas and a WebGL scene (bench/site/frame_rate.js) in each. Then the page
start-up script's costs (bench/site/script_cost.js) in the client and surf, the same in
headless Chromium (bench/page_script.mjs), binary sizes, and the bridge round trip
(bench/bridge_roundtrip.py). Prints one table and writes bench/results/run.json (and a
dated copy).
Figures only: nothing here passes or fails on time.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402
import process_tree  # noqa: E402
import x11_damage_count  # noqa: E402
import x11_map_watch  # noqa: E402

CLIENT = harness.CLIENT
SURF = shutil.which("surf") or "/usr/bin/surf"
CHROMIUM = "/usr/bin/chromium"
SITE = "https://%s/" % harness.GAME_HOST
START_PAGE = SITE + "bench-start.html"
SCRIPT_PAGE = SITE + "script-bench.html"
# The frame-rate page and what it shows in each pass: (name, scenes it reports).
FRAME_PAGE = "frame-rate.html"
FRAME_PASSES = (("busy", ("canvas", "webgl", "small")), ("game", ("game",)))
# GTK's GL renderer and WebKit's compositing, as the client has them where a GPU is found.
# (2D canvas acceleration, a setting, stays off.)
DEFAULTS_FORCED = {"GSK_RENDERER": "opengl", "WEBKIT_FORCE_COMPOSITING_MODE": "1", "WEBKIT_SKIA_ENABLE_CPU_RENDERING": "0"}
# The client's frame rates in each of WebKit's modes, whatever it chooses itself: a later
# machine or engine where the choice is the wrong one shows here. Further configurations
# (ones tried before, or new ideas) are added with --variant.
CLIENT_MODES = (("client_compositing", "client, compositing", {"WEBKIT_FORCE_COMPOSITING_MODE": "1"}),
                ("client_no_compositing", "client, no compositing", {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"}))
SCRIPT_SOURCE = os.path.join(ROOT, "src", "page-start-up-script", "page_start_up_script.js")
RESULTS = os.path.join(HERE, "results")
CHROMIUM_FLAGS = ["--no-first-run", "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--disable-quic",
                  # No D-Bus session bus and no keyring here; never wait for one.
                  "--password-store=basic",
                  "--no-sandbox"]


_BEGUN = time.monotonic()


def log(message):
    print("[%4.0f s] %s" % (time.monotonic() - _BEGUN, message), file=sys.stderr, flush=True)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, help="cold starts per browser (default 10, 3 with --quick)")
    parser.add_argument("--quick", action="store_true",
                        help="3 cold starts each, fewer page loads and bridge calls")
    parser.add_argument("--settle", type=float, default=1.0,
                        help="seconds between the load event and the memory reading (default 1)")
    parser.add_argument("--timeout", type=float, default=90.0, help="seconds one start may take (default 90)")
    parser.add_argument("--warm", action="store_true",
                        help="keep the file cache (by default it is dropped before every start)")
    parser.add_argument("--no-bridge", action="store_true", help="skip the bridge round trip")
    parser.add_argument("--no-page-script", action="store_true", help="skip the page start-up script costs")
    parser.add_argument("--no-frame-rate", action="store_true", help="skip the frame rates")
    parser.add_argument("--no-cold-starts", action="store_true", help="skip the cold starts")
    # The client may hand a page over to compositing a few seconds into a game; a game runs
    # for minutes, so its steady state is what counts.
    parser.add_argument("--warm-up", type=float, default=8.0,
                        help="seconds each frame-rate scene runs before it is counted (default 8)")
    parser.add_argument("--frame-runs", type=int, help="frame-rate runs per browser and page (default 3, 1 with --quick)")
    parser.add_argument("--variant", action="append", default=[], metavar="NAME:VAR=VALUE[,VAR=VALUE...]",
                        help="also measure the client's frame rates with these variables (repeatable)")
    parser.add_argument("--only", metavar="NAME,...",
                        help="frame rates only in these browsers (client, client_compositing, client_no_compositing, "
                             "surf, chromium, or a --variant's name)")
    parser.add_argument("--inner", metavar="OUT", help=argparse.SUPPRESS)
    arguments = parser.parse_args(argv)
    if arguments.runs is None:
        arguments.runs = 3 if arguments.quick else 10
    if arguments.frame_runs is None:
        arguments.frame_runs = 1 if arguments.quick else 3
    if arguments.runs < 1 or arguments.frame_runs < 1 or arguments.settle < 0 or arguments.timeout <= 0:
        parser.error("--runs and --frame-runs must be at least 1, --settle not negative, --timeout positive")
    try:
        arguments.variants = [parse_variant(v) for v in arguments.variant]
    except ValueError as error:
        parser.error(str(error))
    return arguments


def parse_variant(text):
    """NAME:VAR=VALUE[,VAR=VALUE...] -> (name, {VAR: VALUE})."""
    name, _, assignments = text.partition(":")
    env = {}
    for assignment in filter(None, assignments.split(",")):
        variable, equals, value = assignment.partition("=")
        if not equals or not variable:
            raise ValueError("--variant %r: expected NAME:VAR=VALUE[,VAR=VALUE...]" % text)
        env[variable] = value
    if not name.isidentifier():
        raise ValueError("--variant %r: the name must be a plain identifier" % text)
    return name, env


# ----------------------------------------------------------------------------------------
# Browsers


class Browser:
    def __init__(self, name, label, command, env=None, note=""):
        self.name, self.label, self.command, self.env, self.note = name, label, command, env or {}, note

    def args(self, home, spki, url):
        return [a.format(home=home, spki=spki, url=url) for a in self.command]


def browsers():
    found, missing = [], []
    if os.access(CLIENT, os.X_OK):
        # On this machine (no GPU) the client picks its GPU-less rendering itself; a player's
        # own settings win over that choice, which brings back GTK's and WebKit's defaults.
        found.append(Browser("client", "client", [CLIENT]))
        found.append(Browser("client_defaults", "client, GPU defaults forced", [CLIENT], DEFAULTS_FORCED))
    else:
        missing.append("the client %s is not built (cmake --build build --target quillabront)" % harness.CLIENT)
    if os.access(SURF, os.X_OK):
        found.append(Browser("surf", "surf", [SURF, "{url}"]))
    else:
        missing.append("surf is not installed (apt-get install -y --no-install-recommends surf); "
                       "its column stays empty")
    if os.access(CHROMIUM, os.X_OK):
        found.append(Browser("chromium", "chromium --app", [CHROMIUM, "--app={url}", "--user-data-dir={home}/chromium"]
                             + CHROMIUM_FLAGS + ["--ignore-certificate-errors-spki-list={spki}"]))
    else:
        missing.append("chromium is not installed (apt-get install -y --no-install-recommends chromium); "
                       "its column stays empty")
    return found, missing


def frame_rate_browsers(arguments):
    """The browsers whose frame rates are measured: the client as it chooses, in each of
    WebKit's modes and in every --variant, then surf and Chromium."""
    found, _ = browsers()
    by_name = {b.name: b for b in found}
    chosen = [by_name[n] for n in ("client",) if n in by_name]
    if "client" in by_name:
        chosen += [Browser(name, label, [CLIENT], env) for name, label, env in CLIENT_MODES]
        chosen += [Browser(name, "client, " + name, [CLIENT], env) for name, env in arguments.variants]
    chosen += [by_name[n] for n in ("surf", "chromium") if n in by_name]
    if arguments.only:
        wanted = set(arguments.only.split(","))
        chosen = [b for b in chosen if b.name in wanted]
    return chosen


def version_of(command):
    try:
        return subprocess.run(command, capture_output=True, text=True, timeout=60).stdout.strip()
    except (OSError, subprocess.SubprocessError):
        return None


def package_version(package):
    return version_of(["dpkg-query", "-W", "-f=${Version}", package])


# ----------------------------------------------------------------------------------------
# Inside the namespace: the cold starts and the page script in WebKitGTK


class _Cleanups:
    def __init__(self):
        self.callbacks = []

    def addCleanup(self, callback):  # noqa: N802 (the harness expects a unittest-like object)
        self.callbacks.append(callback)

    def run(self):
        while self.callbacks:
            self.callbacks.pop()()


class BenchSession(harness.Session):
    """The end-to-end session, with openbox maximizing every normal window, so that all
    browsers draw the same 1920 x 1080 area (the client asks for maximized itself), and
    with a D-Bus session bus, as a desktop has. Without one, the first GTK program of the
    display autolaunches a bus (dbus-launch, then the accessibility bus) that outlives it
    and serves every later start: the first start would pay for all of them."""

    def __init__(self, test):
        super().__init__(test)
        # The session's first process is its X server, which pays for every frame shown.
        self.x_server_pid = self.processes[0].pid
        self.bus = None
        if shutil.which("dbus-daemon"):
            read_fd, write_fd = os.pipe()
            bus = harness.Process(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write_fd],
                                  env=self.env, pass_fds=(write_fd,))
            os.close(write_fd)
            with os.fdopen(read_fd) as f:
                address = f.readline().strip()
            self.processes.append(bus)
            if address:
                self.env["DBUS_SESSION_BUS_ADDRESS"] = address
                self.bus = address

    def _start_window_manager(self):
        config = os.path.join(self.dir, "openbox-rc.xml")
        with open(config, "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                    '<openbox_config xmlns="http://openbox.org/3.4/rc"><applications>'
                    '<application class="*" type="normal"><maximized>yes</maximized></application>'
                    '</applications></openbox_config>\n')
        self.processes.append(harness.Process(["openbox", "--sm-disable", "--config-file", config], env=self.env))
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if "window id" in self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False):
                return
            time.sleep(0.1)
        raise RuntimeError("the window manager did not start")


class ReportReader:
    """Reads the site's log from a given point on, one complete line at a time."""

    def __init__(self, path):
        self.path = path
        self.offset = os.path.getsize(path)

    def new_reports(self):
        with open(self.path, "rb") as f:
            f.seek(self.offset)
            data = f.read()
        end = data.rfind(b"\n") + 1
        self.offset += end
        reports = []
        for line in data[:end].splitlines():
            record = json.loads(line)
            if record["type"] == "report":
                reports.append(record["body"])
        return reports


def drop_file_cache():
    """Asks the kernel to drop its file cache; returns what happened, for the record."""
    def cached_kib():
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("Cached:"):
                    return int(line.split()[1])
        return None
    before = cached_kib()
    try:
        os.sync()
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
    except OSError as error:
        return {"dropped": False, "error": str(error)}
    return {"dropped": True, "cached_kib_before": before, "cached_kib_after": cached_kib()}


def fresh_env(session, home, extra):
    env = dict(session.env)
    env.update({
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
    })
    env.update(extra)
    return env


def cold_start(session, site, spki, browser, url, watch, arguments, drop):
    """One start of one browser with a fresh home; returns its figures or its failure."""
    home = tempfile.mkdtemp(prefix="%s-" % browser.name, dir=session.dir)
    env = fresh_env(session, home, browser.env)
    stderr_path = os.path.join(home, "stderr.txt")
    caches = drop_file_cache() if drop else {"dropped": False, "error": "not asked to"}
    reader = ReportReader(site.log)
    watch.drain()
    result = {"caches": caches}
    with open(stderr_path, "w") as stderr:
        started = time.time()
        try:
            popen = subprocess.Popen(browser.args(home, spki, url), env=env, stdout=subprocess.DEVNULL,
                                     stderr=stderr, start_new_session=True)
        except OSError as error:
            shutil.rmtree(home, ignore_errors=True)
            return dict(result, error="cannot start %s: %s" % (browser.command[0], error))
    pid = popen.pid
    mapped = first = loaded = None
    try:
        deadline = started + arguments.timeout
        while time.time() < deadline and None in (mapped, first, loaded):
            watch.wait(0.01)
            for stamp, window in watch.drain():
                if mapped is None and watch.owner_pid(window) in process_tree.members(pid):
                    mapped = (stamp, window)
            for report in reader.new_reports():
                if report.get("event") == "first_script" and first is None:
                    first = report
                elif report.get("event") == "loaded" and loaded is None:
                    loaded = report
            if popen.poll() is not None:
                break
        if None in (mapped, first, loaded):
            with open(stderr_path, errors="replace") as f:
                tail = f.read()[-600:]
            missing = [n for n, v in (("window map", mapped), ("first script", first), ("load", loaded)) if v is None]
            result["error"] = "no %s within %.0f s (exit status %s); stderr: %s" % (
                ", ".join(missing), arguments.timeout, popen.poll(), tail.strip())
            return result
        time.sleep(arguments.settle)
        pss, parts = process_tree.tree_pss(pid)
        result.update({
            "first_script_ms": first["time_ms"] - started * 1000,
            "mapped_ms": (mapped[0] - started) * 1000,
            "loaded_ms": loaded["time_ms"] - started * 1000,
            "pss_kib": pss,
            "ui_pss_kib": process_tree.pss_kib(pid),
            "ui_pss_by_mapping_kib": process_tree.pss_by_mapping(pid),
            "processes": parts,
            "window_size": watch.size(mapped[1]),
            "user_agent": first.get("user_agent"),
            "shell": first.get("shell"),
        })
        return result
    finally:
        process_tree.stop_tree(pid, popen)
        shutil.rmtree(home, ignore_errors=True)


def script_costs_in(session, site, browser, url, arguments):
    """Opens the page-script benchmark page in one browser and waits for its figures."""
    home = tempfile.mkdtemp(prefix="%s-script-" % browser.name, dir=session.dir)
    reader = ReportReader(site.log)
    try:
        popen = subprocess.Popen(browser.args(home, "", url), env=fresh_env(session, home, browser.env),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    except OSError as error:
        return {"error": "cannot start %s: %s" % (browser.command[0], error)}
    try:
        deadline = time.monotonic() + (300 if arguments.quick else 600)
        while time.monotonic() < deadline and popen.poll() is None:
            for report in reader.new_reports():
                if report.get("event") == "script_bench":
                    return report
            time.sleep(0.2)
        return {"error": "no figures from the page (exit status %s)" % popen.poll()}
    finally:
        process_tree.stop_tree(popen.pid, popen)
        shutil.rmtree(home, ignore_errors=True)


def frame_rates_in(session, site, spki, browser, url, arguments, watch, scenes):
    """Opens a frame-rate page in one browser and waits for its figures: for each scene the
    page's rate, the frames the window showed (X DAMAGE), and the CPU a frame, in all and
    per process and thread."""
    home = tempfile.mkdtemp(prefix="%s-frames-" % browser.name, dir=session.dir)
    reader = ReportReader(site.log)
    watch.drain()
    damage = None
    try:
        popen = subprocess.Popen(browser.args(home, spki, url), env=fresh_env(session, home, browser.env),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    except OSError as error:
        shutil.rmtree(home, ignore_errors=True)
        return {"error": "cannot start %s: %s" % (browser.command[0], error)}
    sampler = process_tree.CpuSampler(popen.pid, [session.x_server_pid])
    try:
        deadline = time.monotonic() + arguments.timeout
        while time.monotonic() < deadline and popen.poll() is None:
            watch.wait(0.2)
            for _, window in watch.drain():
                if damage is None and watch.owner_pid(window) in process_tree.members(popen.pid):
                    damage = x11_damage_count.DamageCount(session.display, window)
            for report in reader.new_reports():
                if report.get("event") == "frame_rate":
                    sampler.stop()
                    for part in scenes:
                        figures = report.get(part) or {}
                        if "fps" not in figures:
                            continue
                        begin, end = figures["began_ms"] / 1000, figures["ended_ms"] / 1000
                        used = sampler.cpu_between(begin, end)
                        figures["cpu_ms_per_frame"] = None if used is None else used * 1000 / figures["frames"]
                        split = sampler.cpu_by_thread_between(begin, end) or {}
                        figures["cpu_ms_per_frame_by_thread"] = {
                            k: v * 1000 / figures["frames"] for k, v in sorted(split.items(), key=lambda i: -i[1])
                            if v * 1000 / figures["frames"] >= 0.05}
                        figures["shown_fps"] = damage.rate_between(begin, end) if damage else None
                        if "first_fps" in figures:
                            used = sampler.cpu_between(figures["first_began_ms"] / 1000, figures["first_ended_ms"] / 1000)
                            figures["first_cpu_ms_per_frame"] = (None if used is None
                                                                 else used * 1000 / figures["first_frames"])
                    return report
        return {"error": "no frame rates from the page (exit status %s)" % popen.poll()}
    finally:
        sampler.stop()
        if damage is not None:
            damage.stop()
        process_tree.stop_tree(popen.pid, popen)
        shutil.rmtree(home, ignore_errors=True)


def install_pages(site, root_page, root_headers=None, quick=False):
    """Copies the benchmark pages into the stand-in's folder; root_page is served at /."""
    for name in os.listdir(os.path.join(HERE, "site")):
        shutil.copy(os.path.join(HERE, "site", name), os.path.join(site.root, name))
    if quick:
        # The same counts as page_script.mjs --quick uses in Chromium.
        with open(os.path.join(site.root, "script-options.json"), "w") as f:
            json.dump({"calls": 2000, "runs": 100, "frameBlock": 50}, f)
    shutil.copy(SCRIPT_SOURCE, os.path.join(site.root, "page_start_up_script.js"))
    shutil.copy(os.path.join(HERE, "site", root_page), os.path.join(site.root, "index.html"))
    headers = os.path.join(site.root, "index.html.headers")
    if root_headers:
        shutil.copy(os.path.join(HERE, "site", root_headers), headers)
    elif os.path.exists(headers):
        os.remove(headers)


def frame_rate_line(figures, scenes):
    if "error" in figures:
        return "FAILED " + figures["error"]

    def part(name):
        f = figures.get(name) or {}
        if "fps" not in f:
            return "%s %s" % (name, f.get("error", "-"))
        return "%s %.1f fps (%s shown, first 3 s %s), %s CPU ms/frame" % (
            name, f["fps"], fmt(f.get("shown_fps"), 1), fmt(f.get("first_fps"), 1), fmt(f.get("cpu_ms_per_frame"), 1))
    return "%s (%sx%s)" % (", ".join(part(s) for s in scenes), figures.get("inner_width"),
                           figures.get("inner_height"))


def inner(arguments):
    cleanups = _Cleanups()
    out = {"runs": {}, "failures": {}}
    try:
        environment = harness.Environment.get()
        with open(os.path.join(os.path.dirname(environment.cert), "spki.txt")) as f:
            spki = f.read().strip()
        session = BenchSession(cleanups)
        site = session.site()
        install_pages(site, "bench-start.html")
        found, _ = browsers()
        watch = x11_map_watch.MapWatch(session.display)
        cleanups.addCleanup(watch.close)
        drop = drop_file_cache() if not arguments.warm else {"dropped": False, "error": "--warm"}
        out["file_cache"] = drop
        out["session_bus"] = session.bus is not None
        out["display"] = session.display
        # The client can only open its own address; the others open the same page by name.
        urls = {b.name: (SITE if b.name.startswith("client") else START_PAGE) for b in found}
        for b in found:
            out["runs"][b.name] = []
        for round_number in range(0 if arguments.no_cold_starts else arguments.runs):
            # Rotating the order spreads the machine's other load across all browsers.
            order = found[round_number % len(found):] + found[:round_number % len(found)]
            for browser in order:
                result = cold_start(session, site, spki, browser, urls[browser.name], watch, arguments,
                                    drop["dropped"])
                if "error" in result:
                    out["failures"].setdefault(browser.name, []).append(result["error"])
                    log("  %-14s run %2d: FAILED %s" % (browser.name, round_number + 1, result["error"][:300]))
                else:
                    out["runs"][browser.name].append(result)
                    log("  %-14s run %2d: first script %6.0f ms, mapped %6.0f ms, load %6.0f ms, PSS %6.1f MiB"
                        % (browser.name, round_number + 1, result["first_script_ms"], result["mapped_ms"],
                           result["loaded_ms"], result["pss_kib"] / 1024))
        if not arguments.no_frame_rate:
            framed = frame_rate_browsers(arguments)
            out["frame_rates"] = {b.name: [] for b in framed}
            out["frame_rate_labels"] = {b.name: b.label for b in framed}
            out["frame_rate_env"] = {b.name: b.env for b in framed}
            for page, scenes in FRAME_PASSES:
                install_pages(site, FRAME_PAGE)
                with open(os.path.join(site.root, "frame-options.json"), "w") as f:
                    json.dump({"warm_up_ms": arguments.warm_up * 1000, "scenes": list(scenes)}, f)
                for round_number in range(arguments.frame_runs):
                    for browser in framed[round_number % len(framed):] + framed[:round_number % len(framed)]:
                        url = SITE if browser.name.startswith("client") else SITE + FRAME_PAGE
                        figures = frame_rates_in(session, site, spki, browser, url, arguments, watch, scenes)
                        figures["page"] = page
                        out["frame_rates"][browser.name].append(figures)
                        log("  %-22s %s %d: %s" % (browser.name, page, round_number + 1,
                                                   frame_rate_line(figures, scenes)))
        if not arguments.no_page_script:
            install_pages(site, "script-bench.html", "script-bench.html.headers", arguments.quick)
            out["script_costs"] = {}
            for browser in found:
                if browser.name in ("client", "surf"):
                    log("  page start-up script costs in %s ..." % browser.name)
                    url = SITE if browser.name == "client" else SCRIPT_PAGE
                    out["script_costs"][browser.name] = script_costs_in(session, site, browser, url, arguments)
    finally:
        cleanups.run()
        # Certificates, homes and logs of this run; the namespace's mounts go with the process.
        if harness.Environment._instance is not None:
            shutil.rmtree(harness.Environment._instance.dir, ignore_errors=True)
    with open(arguments.inner, "w") as f:
        json.dump(out, f)


# ----------------------------------------------------------------------------------------
# Outside the namespace: sizes, Chromium's page script, the bridge, the table


def file_size(path):
    return os.path.getsize(path) if os.path.exists(path) else None


def tree_size(path):
    total = 0
    for folder, _, files in os.walk(path):
        for name in files:
            full = os.path.join(folder, name)
            if not os.path.islink(full):
                total += os.path.getsize(full)
    return total if os.path.isdir(path) else None


def library(name):
    for folder in ("/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu"):
        full = os.path.join(folder, name)
        if os.path.exists(full):
            return os.path.realpath(full)
    return None


def binary_sizes():
    sizes = {"client": file_size(CLIENT)}
    if sizes["client"] is not None:
        with tempfile.TemporaryDirectory() as work:
            stripped = os.path.join(work, "quillabront")
            done = subprocess.run(["strip", "-o", stripped, CLIENT], capture_output=True)
            sizes["client_stripped"] = file_size(stripped) if done.returncode == 0 else None
    windows = os.path.join(ROOT, "build-windows", "src")
    sizes["windows_exe"] = file_size(os.path.join(windows, "quillabront.exe"))
    sizes["windows_loader_dll"] = file_size(os.path.join(windows, "WebView2Loader.dll"))
    webkit6 = [library("libwebkitgtk-6.0.so.4"), library("libjavascriptcoregtk-6.0.so.1")]
    webkit41 = [library("libwebkit2gtk-4.1.so.0"), library("libjavascriptcoregtk-4.1.so.0")]
    sizes["client_engine_libraries"] = sum(file_size(p) for p in webkit6) if all(webkit6) else None
    sizes["surf"] = file_size(SURF)
    sizes["surf_engine_libraries"] = sum(file_size(p) for p in webkit41) if all(webkit41) else None
    sizes["chromium_binary"] = file_size("/usr/lib/chromium/chromium")
    sizes["chromium_folder"] = tree_size("/usr/lib/chromium")
    return sizes


def chromium_page_script(arguments):
    script = os.path.join(HERE, "page_script.mjs")
    if not os.access(CHROMIUM, os.X_OK):
        return {"error": "chromium is not installed"}
    if not os.path.isdir(os.path.join(ROOT, "tests", "page", "node_modules", "playwright-core")):
        return {"error": "tests/page/node_modules is missing (cd tests/page && npm ci)"}
    done = subprocess.run(["node", script, "--json"] + (["--quick"] if arguments.quick else []),
                          capture_output=True, text=True, timeout=1200)
    if done.returncode != 0:
        return {"error": done.stderr.strip()[-600:]}
    return json.loads(done.stdout)


def bridge_round_trip(arguments):
    calls = "500" if arguments.quick else "2000"
    env = {k: v for k, v in os.environ.items() if k != harness.SANDBOX_MARK}
    done = subprocess.run([sys.executable, os.path.join(HERE, "bridge_roundtrip.py"), calls], env=env,
                          capture_output=True, text=True, timeout=1200)
    path = os.path.join(RESULTS, "bridge_roundtrip.json")
    if done.returncode != 0 or not os.path.exists(path):
        return {"error": (done.stdout + done.stderr).strip()[-600:]}
    with open(path) as f:
        return json.load(f)


def spread(runs, key):
    values = [r[key] for r in runs]
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values), "runs": len(values)}


def summarize(inner_out):
    figures = {}
    for name, runs in inner_out["runs"].items():
        figures[name] = {
            "first_script_ms": spread(runs, "first_script_ms"),
            "mapped_ms": spread(runs, "mapped_ms"),
            "loaded_ms": spread(runs, "loaded_ms"),
            "pss_mib": spread([dict(r, pss_mib=r["pss_kib"] / 1024) for r in runs], "pss_mib"),
            "ui_pss_mib": spread([dict(r, ui=(r["ui_pss_kib"] or 0) / 1024) for r in runs], "ui"),
            "processes": spread([dict(r, n=len(r["processes"])) for r in runs], "n"),
        }
    return figures


FRAME_SCENES = ("canvas", "game", "webgl", "small")


def summarize_frame_rates(runs_by_browser):
    """Per browser: the spread of each scene's rate, frames shown and CPU a frame (in all and
    the median per thread), or the first reason it had none."""
    figures = {}
    for name, runs in runs_by_browser.items():
        figures[name] = {}
        for part in FRAME_SCENES:
            measured = [r[part] for r in runs if "fps" in (r.get(part) or {})]
            if measured:
                figures[name][part] = spread(measured, "fps")
                figures[name][part + "_cpu"] = spread([m for m in measured if m.get("cpu_ms_per_frame") is not None],
                                                      "cpu_ms_per_frame")
                figures[name][part + "_shown"] = spread([m for m in measured if m.get("shown_fps") is not None],
                                                        "shown_fps")
                figures[name][part + "_first"] = spread([m for m in measured if "first_fps" in m], "first_fps")
                figures[name][part + "_first_cpu"] = spread(
                    [m for m in measured if m.get("first_cpu_ms_per_frame") is not None], "first_cpu_ms_per_frame")
                threads = {}
                for m in measured:
                    for label, ms in (m.get("cpu_ms_per_frame_by_thread") or {}).items():
                        threads.setdefault(label, []).append(ms)
                figures[name][part + "_threads"] = {
                    label: statistics.median(values + [0.0] * (len(measured) - len(values)))
                    for label, values in threads.items()}
            elif any(part in r or "error" in r for r in runs):
                reasons = [r.get("error") or (r.get(part) or {}).get("error") for r in runs]
                figures[name][part + "_error"] = next((r for r in reasons if r), "no figures")
    return figures


class Table:
    def __init__(self, columns):
        self.columns = columns
        self.rows = []

    def section(self, title):
        self.rows.append(("section", title))

    def row(self, label, cells):
        self.rows.append(("row", label, cells))

    def print(self):
        widths = [max(len(c), 10) for c in self.columns]
        label_width = 44
        for kind, label, *rest in self.rows:
            if kind == "row":
                label_width = max(label_width, len(label))
                widths = [max(w, len(c)) for w, c in zip(widths, rest[0])]
        line = "%-*s" % (label_width, "") + "".join("  %*s" % (w, c) for w, c in zip(widths, self.columns))
        print(line)
        print("-" * len(line))
        for kind, label, *rest in self.rows:
            if kind == "section":
                print(label)
            else:
                print("%-*s" % (label_width, label) + "".join("  %*s" % (w, c) for w, c in zip(widths, rest[0])))


def fmt(value, digits=0):
    return "-" if value is None else "%.*f" % (digits, value)


def ratio(a, b, digits=2):
    if a is None or b is None or b == 0:
        return "-"
    return "%.*f" % (digits, a / b)


def with_spread(s, digits=0):
    if s is None:
        return "-"
    return "%s [%s-%s]" % (fmt(s["median"], digits), fmt(s["min"], digits), fmt(s["max"], digits))


def median_of(figures, name, key):
    s = figures.get(name, {}).get(key)
    return None if s is None else s["median"]


BROWSER_COLUMNS = ("client", "client_defaults", "surf", "chromium")


def print_table(report):
    figures = report["cold_starts"]
    table = Table(["client", "client defaults", "surf", "chromium", "client/surf", "client/chromium"])
    rows = [("start -> first page script, ms", "first_script_ms", 0),
            ("start -> window mapped, ms", "mapped_ms", 0),
            ("start -> load event, ms", "loaded_ms", 0),
            ("PSS of the process tree after load, MiB", "pss_mib", 1),
            ("  of which the started (UI) process, MiB", "ui_pss_mib", 1),
            ("processes in the tree", "processes", 0)]
    runs = {name: (f["first_script_ms"] or {}).get("runs", 0) for name, f in figures.items()}
    table.section("Cold starts, median [min-max] over %s runs each" %
                  "/".join("%s %d" % (n, r) for n, r in runs.items()))
    for label, key, digits in rows:
        client = median_of(figures, "client", key)
        table.row(label, [with_spread(figures.get(n, {}).get(key), digits)
                          for n in BROWSER_COLUMNS]
                  + [ratio(client, median_of(figures, "surf", key)),
                     ratio(client, median_of(figures, "chromium", key))])

    costs = report.get("script_costs", {})
    client_costs = (costs.get("client") or {}).get("figures")
    surf_costs = (costs.get("surf") or {}).get("figures")
    chromium = report.get("chromium_page_script") or {}
    table.section("Page start-up script, us per call: median [min] of block means; client = WebKitGTK with "
                  "the script, surf = same WebKit without it, chromium = headless")

    def cost(f, *path):
        for p in path:
            if not isinstance(f, dict) or p not in f:
                return None
            f = f[p]
        return f

    def micro(f, *path):
        """(median, min) of a block summary, in us."""
        found = cost(f, *path)
        return None if found is None else (found["median_us"], found["min_us"])

    def net(f, *path, script="script"):
        """The script's figures minus the empty evaluation's, in us."""
        found = cost(f, *path)
        if found is None or script not in found:
            return None
        return (found[script]["median_us"] - found["empty"]["median_us"],
                found[script]["min_us"] - found["empty"]["min_us"])

    set_rows = [
        ("setItem, engine's own", micro(client_costs, "set_item", "native_plain"),
         micro(surf_costs, "set_item", "page_plain"), micro(chromium, "without_script", "set_item", "page_plain")),
        ("setItem, plain key through the script", micro(client_costs, "set_item", "page_plain"),
         micro(surf_costs, "set_item", "page_plain"), micro(chromium, "with_script", "set_item", "page_plain")),
        ("setItem, mirrored key through the script", micro(client_costs, "set_item", "page_mirrored"),
         micro(surf_costs, "set_item", "page_mirrored"), micro(chromium, "with_script", "set_item", "page_mirrored")),
        ("document.cookie read", micro(client_costs, "cookie", "read"), micro(surf_costs, "cookie", "read"),
         micro(chromium, "without_script", "cookie", "read")),
        ("document.cookie write, then read", micro(client_costs, "cookie", "write_then_read"),
         micro(surf_costs, "cookie", "write_then_read"),
         micro(chromium, "without_script", "cookie", "write_then_read")),
        ("document start (frames), first visit", net(client_costs, "document_start", "first_visit"),
         net(surf_costs, "document_start", "first_visit"),
         net(chromium, "without_script", "document_start", "first_visit")),
        ("document start (frames), returning player", net(client_costs, "document_start", "returning"),
         net(surf_costs, "document_start", "returning"),
         net(chromium, "without_script", "document_start", "returning")),
        ("  the same with storage already opened", net(client_costs, "document_start", "returning",
                                                      script="script_storage_opened"),
         net(surf_costs, "document_start", "returning", script="script_storage_opened"),
         net(chromium, "without_script", "document_start", "returning", script="script_storage_opened")),
        ("document start (markers, real loads), returning", None, None, net(chromium, "markers")),
    ]

    def pair(value):
        return "-" if value is None else "%s [%s]" % (fmt(value[0], 1), fmt(value[1], 1))

    def median(value):
        return None if value is None else value[0]

    for label, client, surf, chrome in set_rows:
        table.row(label, [pair(client), "", pair(surf), pair(chrome),
                          ratio(median(client), median(surf)), ratio(median(client), median(chrome))])

    sizes = report["sizes"]
    mib = lambda b: None if b is None else b / 1048576  # noqa: E731
    table.section("Sizes, MiB (surf: /usr/bin/surf; chromium: /usr/lib/chromium/chromium, then the whole folder)")
    table.row("Linux executable", [fmt(mib(sizes.get("client")), 2), "", fmt(mib(sizes.get("surf")), 2),
                                   fmt(mib(sizes.get("chromium_binary")), 1),
                                   ratio(sizes.get("client"), sizes.get("surf"), 1),
                                   ratio(sizes.get("client"), sizes.get("chromium_binary"), 3)])
    table.row("Linux executable, stripped", [fmt(mib(sizes.get("client_stripped")), 2), "", "", "",
                                             ratio(sizes.get("client_stripped"), sizes.get("surf"), 1),
                                             ratio(sizes.get("client_stripped"), sizes.get("chromium_binary"), 3)])
    engine_client = None if None in (sizes.get("client_stripped"), sizes.get("client_engine_libraries")) \
        else sizes["client_stripped"] + sizes["client_engine_libraries"]
    engine_surf = None if None in (sizes.get("surf"), sizes.get("surf_engine_libraries")) \
        else sizes["surf"] + sizes["surf_engine_libraries"]
    table.row("with the WebKit + JavaScriptCore libraries", [fmt(mib(engine_client), 1), "", fmt(mib(engine_surf), 1),
                                                            fmt(mib(sizes.get("chromium_folder")), 1),
                                                            ratio(engine_client, engine_surf),
                                                            ratio(engine_client, sizes.get("chromium_folder"))])
    table.row("Windows quillabront.exe", [fmt(mib(sizes.get("windows_exe")), 2) if sizes.get("windows_exe")
                                          else "not built", "", "", "", "", ""])
    table.row("Windows WebView2Loader.dll", [fmt(mib(sizes.get("windows_loader_dll")), 2)
                                             if sizes.get("windows_loader_dll") else "absent", "", "", "", "", ""])

    bridge = report.get("bridge_round_trip") or {}
    table.section("Bridge round trip in the client, ms per call (%s calls)" % bridge.get("calls", "-"))
    for name, label in (("invoke", "invoke of a granted built-in"), ("transport_only", "transport without dispatch"),
                        ("engine_message", "engine's in-page message"),
                        ("bare_channel", "bare script message, no shell"), ("scheme_fetch", "earlier scheme fetch")):
        row = (bridge.get("figures") or {}).get(name)
        table.row(label, ["%s / p99 %s" % (fmt(row["median_ms"], 3), fmt(row["p99_ms"], 3)) if row else "-",
                          "", "", "", "", ""])
    table.print()
    print()
    print_frame_table(report)


SCENE_LABELS = (("canvas", "2D canvas, 400 filled rectangles a frame"),
                ("game", "game-like: 2 layers, shapes, sprites, text"),
                ("webgl", "WebGL, 1,000 triangles, per-pixel shader"),
                ("small", "small: 40 rectangles on a 128 x 76 canvas"))


def print_frame_table(report):
    """The frame rates, side by side in every browser and client mode, with the client's
    ratios to Chromium; then where each browser's CPU a frame went, per process and thread."""
    frames = report.get("frame_rates") or {}
    if not frames:
        return
    names = list(frames)
    labels = report.get("frame_rate_labels") or {}
    client_names = [n for n in names if n.startswith("client")]
    table = Table([labels.get(n, n) for n in names] + ["%s/chromium" % labels.get(n, n) for n in client_names])
    table.section("Frame rates (median [min-max]; requestAnimationFrame a second over 3 s after the warm-up, and over "
                  "the scene's first 3 s from 1 s in, frames the "
                  "window showed by X DAMAGE, CPU of the browser's processes + X server); 1280 x 760 canvases "
                  "unless named, maximized window")
    for part, title in SCENE_LABELS:
        if not any(part in f or part + "_error" in f for f in frames.values()):
            continue
        for suffix, label, digits in (("", title + ": fps", 1), ("_shown", "  frames shown a second", 1),
                                      ("_cpu", "  CPU ms a frame", 1), ("_first", "  first 3 s (from 1 s): fps", 1),
                                      ("_first_cpu", "  first 3 s: CPU ms a frame", 1)):
            cells = []
            for name in names:
                s = frames[name].get(part + suffix)
                cells.append(with_spread(s, digits) if s else frames[name].get(part + "_error", "-")[:40])
            chromium = median_of(frames, "chromium", part + suffix)
            table.row(label, cells + [ratio(median_of(frames, n, part + suffix), chromium) for n in client_names])
    table.print()
    env = report.get("frame_rate_env") or {}
    for name in names:
        if env.get(name):
            print("  %s: %s" % (labels.get(name, name), " ".join("%s=%s" % kv for kv in env[name].items())))
    for part, title in SCENE_LABELS:
        rows = {}
        for name in names:
            for label, ms in (frames[name].get(part + "_threads") or {}).items():
                rows.setdefault(label, {})[name] = ms
        if not rows:
            continue
        print()
        split = Table([labels.get(n, n) for n in names])
        split.section("%s: CPU ms a frame by process / thread (median of runs; threads under 0.05 ms left out)"
                      % title)
        for label in sorted(rows, key=lambda k: -max(rows[k].values())):
            if max(rows[label].values()) >= 0.2:
                split.row(label[:60], [fmt(rows[label].get(n), 1) if n in rows[label] else "" for n in names])
        split.print()


def snapshot_client(folder):
    """Copies the client into folder, so that one run measures one build even while the
    build folder is being rebuilt; returns the copy, or None when there is no build."""
    copy = os.path.join(folder, "quillabront")
    for _ in range(15):
        try:
            before = os.stat(CLIENT)
            shutil.copy2(CLIENT, copy)
            after = os.stat(CLIENT)
            with open(copy, "rb") as f:
                elf = f.read(4) == b"\x7fELF"
            if elf and (before.st_size, before.st_mtime_ns) == (after.st_size, after.st_mtime_ns) \
                    and os.path.getsize(copy) == after.st_size and os.access(CLIENT, os.X_OK):
                return copy
        except OSError:
            pass
        time.sleep(2)  # being linked right now
    return None


def outer(arguments):
    global CLIENT
    if os.geteuid() != 0:
        raise SystemExit("run.py needs root: it runs the browsers in a private mount and network namespace")
    snapshot = tempfile.mkdtemp(prefix="quillabront-bench-")
    try:
        built = CLIENT
        copy = snapshot_client(snapshot)
        if copy is not None:
            CLIENT = copy
            # The namespace's side and bridge_roundtrip.py (through the e2e harness) take it from here.
            os.environ["QUILLABRONT_CLIENT"] = copy
        outer_measurements(arguments, built)
    finally:
        shutil.rmtree(snapshot, ignore_errors=True)


def outer_measurements(arguments, built):
    found, missing = browsers()
    for message in missing:
        log("run.py: %s" % message)
    if not any(b.name == "client" for b in found):
        raise SystemExit(2)
    for tool in ("Xvfb", "openbox", "unshare", "openssl", "ip", "xprop"):
        if shutil.which(tool) is None:
            raise SystemExit("run.py: %s is missing (scripts/install-dependencies test)" % tool)

    report = {
        "when": time.strftime("%Y-%m-%dT%H:%M:%S%z"),
        "settings": {"runs": arguments.runs, "settle_s": arguments.settle, "screen": "1920x1080x24 Xvfb, openbox",
                     "load_average": os.getloadavg(), "cpus": os.cpu_count()},
        "versions": {"gtk4": package_version("libgtk-4-1"), "webkitgtk-6.0": package_version("libwebkitgtk-6.0-4"),
                     "webkit2gtk-4.1 (surf)": package_version("libwebkit2gtk-4.1-0"),
                     "surf": package_version("surf"), "chromium": package_version("chromium")},
        "notes": missing,
        "client": {"built": built, "measured_copy": CLIENT,
                   "modified": time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(os.path.getmtime(CLIENT)))
                   if os.path.exists(CLIENT) else None},
    }
    log("sizes ...")
    report["sizes"] = binary_sizes()
    log("cold starts (%d per browser) ..." % arguments.runs)
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "inner.json")
        env = dict(os.environ, **{harness.SANDBOX_MARK: "1"})
        command = ["unshare", "--mount", "--net", "--propagation", "private", "--", sys.executable,
                   os.path.abspath(__file__), "--inner", out, "--runs", str(arguments.runs),
                   "--settle", str(arguments.settle), "--timeout", str(arguments.timeout)]
        command += ["--quick"] if arguments.quick else []
        command += ["--warm"] if arguments.warm else []
        command += ["--no-page-script"] if arguments.no_page_script else []
        command += ["--no-frame-rate"] if arguments.no_frame_rate else []
        command += ["--no-cold-starts"] if arguments.no_cold_starts else []
        command += ["--frame-runs", str(arguments.frame_runs), "--warm-up", str(arguments.warm_up)]
        command += ["--only", arguments.only] if arguments.only else []
        for variant in arguments.variant:
            command += ["--variant", variant]
        done = subprocess.run(command, env=env)
        if done.returncode != 0 or not os.path.exists(out):
            raise SystemExit("run.py: the measurements in the namespace failed (status %d)" % done.returncode)
        with open(out) as f:
            inner_out = json.load(f)
    report["file_cache"] = inner_out.get("file_cache")
    report["cold_starts"] = summarize(inner_out)
    report["cold_start_runs"] = inner_out["runs"]
    report["failures"] = inner_out["failures"]
    report["script_costs"] = inner_out.get("script_costs", {})
    report["frame_rates"] = summarize_frame_rates(inner_out.get("frame_rates", {}))
    report["frame_rate_labels"] = inner_out.get("frame_rate_labels", {})
    report["frame_rate_env"] = inner_out.get("frame_rate_env", {})
    report["frame_rate_runs"] = inner_out.get("frame_rates", {})
    if not arguments.no_page_script:
        log("page start-up script in headless Chromium ...")
        report["chromium_page_script"] = chromium_page_script(arguments)
    if not arguments.no_bridge:
        log("bridge round trip ...")
        report["bridge_round_trip"] = bridge_round_trip(arguments)

    os.makedirs(RESULTS, exist_ok=True)
    # run.json is the latest; the dated copy keeps earlier runs for comparison.
    for name in ("run.json", time.strftime("run-%Y%m%d-%H%M%S.json")):
        with open(os.path.join(RESULTS, name), "w") as f:
            json.dump(report, f, indent=2)

    versions = report["versions"]
    cache = report["file_cache"] or {}
    print()
    print("Quillabront client (GTK %s, WebKitGTK %s) | surf %s (webkit2gtk-4.1 %s, GTK 3) | Chromium %s --app"
          % (versions["gtk4"], versions["webkitgtk-6.0"], versions["surf"], versions["webkit2gtk-4.1 (surf)"],
             versions["chromium"]))
    print("Xvfb 1920x1080, every window maximized; fresh profile per start; %s; load average at start %.1f on %d CPUs"
          % ("file cache dropped before each start" if cache.get("dropped") else
             "warm file cache (drop_caches refused: %s)" % cache.get("error"),
             report["settings"]["load_average"][0], report["settings"]["cpus"]))
    print("client: the release build %s (measured from a copy), reaching the stand-in under %s in the namespace;"
          % (report["client"]["built"], SITE))
    print("chromium trusts the stand-in's key by --ignore-certificate-errors-spki-list (it does not read the system"
          " bundle); surf and the client read the bundle")
    print("window mapped: the X server's MapNotify, stamped on receipt; first script and load: the page's Date.now();"
          " PSS %.0f s after load" % report["settings"]["settle_s"])
    print()
    print_table(report)
    for name, errors in report["failures"].items():
        print("%s: %d failed start(s); first: %s" % (name, len(errors), errors[0][:300]))
    for source in ("chromium_page_script", "bridge_round_trip"):
        if isinstance(report.get(source), dict) and "error" in report[source]:
            print("%s: %s" % (source, report[source]["error"]))
    for name, costs in report["script_costs"].items():
        if "error" in costs:
            print("page script costs in %s: %s" % (name, costs["error"]))
    print("\nwritten to %s" % os.path.join(RESULTS, "run.json"))


def main():
    arguments = parse_arguments(sys.argv[1:])
    if arguments.inner:
        inner(arguments)
    else:
        outer(arguments)


if __name__ == "__main__":
    main()
