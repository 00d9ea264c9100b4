#!/usr/bin/python3
"""The Windows client under Wine against the stand-in web view: its window, keys, icon,
set-up order, bridge host side, offline page, exits and single instance.

Runs the unchanged release quillabront.exe, copied into a temporary folder with the
stand-in WebView2Loader.dll beside it, inside one Wine session:

    tests/windows/in_wine_session.sh tests/windows/test_stand_in.py \\
        QUILLABRONT_EXE STAND_IN_DLL WINDOW_PROBE_EXE ICONS_DIR

The stand-in logs every call it receives (one JSON object a line) and takes scripted
commands (page messages from a given Source, frames, process failures, going offline,
hanging) through the window probe, which also reads and changes the window as the
desktop would.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_pe  # noqa: E402  (the PNG reader)

EXE = DLL = PROBE = ICONS = None

GAME = "https://play.quillabront.com/"
WINDOW_CLASS = "QuillabrontShellWindow"
SETUP_FAILED = "Failed to setup app: error encountered during setup hook: "
WS_CAPTION = 0x00C00000
WS_THICKFRAME = 0x00040000
WAIT = 30  # seconds for anything the client does on its own


def wine_path(path):
    return "Z:" + path.replace("/", "\\")


def program_lines(text):
    """The program's stderr lines, without Wine's own notices and debug channels."""
    lines = []
    for line in text.replace("\r", "").splitlines():
        if line.startswith("wine: ") or (len(line) > 5 and line[4] == ":" and
                                        line[5:].startswith(("err:", "fixme:", "warn:", "trace:"))):
            continue
        lines.append(line)
    return lines


def wait_until(check, what, timeout=WAIT, interval=0.2):
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


class Probe:
    """The window probe, running for the whole session: one JSON request and answer a line."""

    def __init__(self, folder):
        self.process = subprocess.Popen([os.environ["WINE"], os.path.join(folder, "window_probe.exe")],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def ask(self, **request):
        self.process.stdin.write(json.dumps(request) + "\n")
        self.process.stdin.flush()
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise AssertionError("the window probe ended")
            if line.startswith("{"):
                return json.loads(line)

    def stop(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def client_windows(self, pid=None):
        return [w["hwnd"] for w in self.ask(op="windows")["windows"]
                if w["class"] == WINDOW_CLASS and (pid is None or w["pid"] == pid)]

    def state(self, hwnd):
        answer = self.ask(op="state", hwnd=hwnd)
        if not answer["ok"]:
            raise AssertionError("the window is gone: %s" % answer.get("error"))
        return answer["state"]

    def send(self, hwnd, **command):
        answer = self.ask(op="send", hwnd=hwnd, command=command)
        if not answer["ok"]:
            raise AssertionError("the stand-in did not take %r: %s" % (command, answer.get("error")))


class Client:
    """One run of the client from the session's folder, with its own stand-in log."""

    count = 0

    def __init__(self, folder, **switches):
        Client.count += 1
        self.log_path = os.path.join(folder, "standin-%d.jsonl" % Client.count)
        self.stderr_path = os.path.join(folder, "stderr-%d.txt" % Client.count)
        env = dict(os.environ, QUILLABRONT_STANDIN_LOG=wine_path(self.log_path))
        for name, value in switches.items():
            env["QUILLABRONT_STANDIN_" + name.upper()] = str(value)
        self.stderr = open(self.stderr_path, "w")
        self.process = subprocess.Popen([os.environ["WINE"], os.path.join(folder, "quillabront.exe")],
                                        cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=self.stderr)

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.endswith("\n")]
        except FileNotFoundError:
            return []

    def entries(self, what):
        return [e for e in self.log() if e["what"] == what]

    def wait_entry(self, what, match=lambda e: True, after=0, timeout=WAIT):
        return wait_until(lambda: next((e for e in self.entries(what) if e["n"] > after and match(e)), None),
                          "the stand-in to log %r" % what, timeout)

    def last_n(self):
        log = self.log()
        return log[-1]["n"] if log else 0

    def pid(self):
        """The Windows process id, as the stand-in logs it."""
        return self.wait_entry("loaded")["pid"]

    def wait_exit(self, timeout=WAIT):
        try:
            status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the client did not end in time")
        self.stderr.close()
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return status, program_lines(f.read())

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr.close()


class StandInSession(unittest.TestCase):
    """One Wine session's folder and probe for every test of a class, and their helpers."""

    folder = probe = None

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="quillabront-wine-")
        # The shipped executable, unchanged, with the stand-in where the real loader would be.
        shutil.copy(EXE, os.path.join(cls.folder, "quillabront.exe"))
        shutil.copy(DLL, os.path.join(cls.folder, "WebView2Loader.dll"))
        shutil.copy(PROBE, os.path.join(cls.folder, "window_probe.exe"))
        # No window manager runs here; unmanaged, Wine keeps its windows' states itself,
        # as Windows does, instead of waiting for a manager's answer.
        # (No pipes: the prefix's background processes would inherit and hold them.)
        subprocess.run([os.environ["WINE"], "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                        "/t", "REG_SZ", "/d", "N", "/f"], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        cls.probe = Probe(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.probe.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.clients = []

    def tearDown(self):
        for client in self.clients:
            client.stop()
        # Nothing may be left for the next test.
        wait_until(lambda: not self.probe.client_windows(), "the client's windows to go", timeout=10)

    def start(self, **switches):
        client = Client(self.folder, **switches)
        self.clients.append(client)
        return client

    def start_shown(self, **switches):
        """Starts a client and waits for its window and its first document."""
        client = self.start(**switches)
        pid = client.pid()
        hwnd = wait_until(lambda: next(iter(self.probe.client_windows(pid)), None), "the client's window")
        client.wait_entry("document")
        return client, hwnd

    def stop_now(self, client):
        """Ends a client of one case of a table, so that the next case's start is a first one."""
        client.stop()
        wait_until(lambda: not self.probe.client_windows(), "the client's windows to go", timeout=10)

    def close(self, client, hwnd):
        self.assertTrue(self.probe.ask(op="close", hwnd=hwnd)["ok"])
        status, lines = client.wait_exit()
        self.assertEqual((status, lines), (0, []), "closing the window ends the client normally")

    def view_follows_client(self, hwnd):
        """The web view's window and its last bounds cover the client area exactly."""
        def check():
            s = self.probe.state(hwnd)
            width, height = s["client_size"]
            return s if s["view"] and s["view"]["rect"] == [0, 0, width, height] else None
        return wait_until(check, "the web view to cover the client area")

    def assert_bounds_logged(self, client, state):
        width, height = state["client_size"]
        self.assertEqual(client.entries("put_Bounds")[-1]["bounds"], [0, 0, width, height])

    def press(self, hwnd, key):
        # As a click on the window would: it comes to the front and its web view takes the keys.
        self.probe.ask(op="foreground", hwnd=hwnd)
        wait_until(lambda: self.probe.state(hwnd)["view"]["focused"], "the web view to have the focus")
        # Through Windows' own keyboard input (SendInput), which goes where the focus is.
        self.assertTrue(self.probe.ask(op="keys", keys=key)["ok"])

    def toggle(self, client, hwnd, key):
        """Presses `key`, checks the page's call was answered null, returns the new state."""
        after = client.last_n()
        self.press(hwnd, key)
        sent = client.wait_entry("key", after=after)
        self.assertTrue(sent["sent"], "the page start-up script sends the call")
        answer = client.wait_entry("answer", lambda e: json.loads(e["text"]).get("id") == sent["id"], after=after)
        self.assertEqual(json.loads(answer["text"]), {"id": sent["id"], "ok": True, "result": None})
        self.assertEqual(answer["to"], "top")
        return self.view_follows_client(hwnd)

    def call(self, client, hwnd, source, message, frame=None, as_json=False):
        """Sends one page message; returns the answers logged for it (by id) within a while."""
        after = client.last_n()
        command = {"op": "message", "source": source, ("json" if as_json else "text"): json.dumps(message)}
        if frame:
            command["frame"] = frame
        self.probe.send(hwnd, **command)
        client.wait_entry("page message" if not frame else "frame message", after=after)
        try:
            client.wait_entry("answer", lambda e: json.loads(e["text"]).get("id") in (message["id"], None),
                              after=after, timeout=5)
        except AssertionError:
            pass
        return [dict(json.loads(e["text"]), to=e["to"], frame=e.get("frame"))
                for e in client.entries("answer") if e["n"] > after]


class WindowKeysBridgeAndExits(StandInSession):
    """The window, its keys, the bridge host side, crashes, the offline page, exits."""

    # -------------------------------------------------------------- the window

    def test_window_title_state_sizes_and_bounds(self):
        client, hwnd = self.start_shown()
        self.assertEqual(len(self.probe.client_windows()), 1, "one top-level window")
        s = self.view_follows_client(hwnd)
        self.assertEqual(s["title"], "Quillabront")
        self.assertTrue(s["visible"] and s["maximized"], "shown maximized at start")
        self.assertTrue(s["view"]["focused"], "the web view has the keyboard focus")
        self.assert_bounds_logged(client, s)

        self.probe.ask(op="show", hwnd=hwnd, how="restore")
        s = self.view_follows_client(hwnd)
        self.assertFalse(s["maximized"])
        self.assertEqual(s["client_size"], [1280, 800], "the restored client area")
        self.assert_bounds_logged(client, s)

        frame_w = (s["window_rect"][2] - s["window_rect"][0]) - 1280
        frame_h = (s["window_rect"][3] - s["window_rect"][1]) - 800
        self.assertEqual(s["min_track"], [800 + frame_w, 600 + frame_h], "minimum tracking size, frame included")
        for width, height in [(300, 200), (1000, 200), (300, 900)]:
            self.probe.ask(op="resize", hwnd=hwnd, width=width, height=height)
            s = self.view_follows_client(hwnd)
            self.assertEqual(s["client_size"], [max(800, width - frame_w), max(600, height - frame_h)],
                             "asked for %d x %d" % (width, height))
            self.assert_bounds_logged(client, s)

        self.probe.ask(op="show", hwnd=hwnd, how="maximize")
        s = self.view_follows_client(hwnd)
        self.assertTrue(s["maximized"])
        self.assert_bounds_logged(client, s)
        self.close(client, hwnd)

    def test_window_icons_are_the_16_pixel_artwork(self):
        client, hwnd = self.start_shown()
        self.probe.send(hwnd, op="inspect_window")
        icons = client.wait_entry("window icons")
        with open(os.path.join(ICONS, "16x16.png"), "rb") as f:
            rgba = check_pe.decode_rgba(f.read())
        bgra = bytearray()
        for i in range(0, len(rgba), 4):
            bgra += bytes([rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]])
        for which in ("big", "small"):
            icon = icons[which]
            self.assertIsNotNone(icon, "the window has a %s icon" % which)
            self.assertEqual((icon["width"], icon["height"]), (16, 16), which)
            self.assertEqual(bytes.fromhex(icon["bgra"]), bytes(bgra), "the %s icon's pixels" % which)
        self.close(client, hwnd)

    def test_scripts_and_message_handler_are_in_place_before_the_first_navigation(self):
        client, hwnd = self.start_shown()
        log = client.log()
        first_navigation = next(e for e in log if e["what"] == "Navigate")
        self.assertEqual(first_navigation["uri"], GAME)
        before = [e for e in log if e["n"] < first_navigation["n"]]
        scripts = [e for e in before if e["what"] == "AddScriptToExecuteOnDocumentCreated"]
        completed = {e["id"] for e in before if e["what"] == "AddScriptToExecuteOnDocumentCreated completed"}
        self.assertEqual(len(scripts), 3, "the bridge, the page start-up script and the drop guard")
        self.assertEqual({s["id"] for s in scripts}, completed, "each script confirmed before navigating")
        self.assertIn("__SHELL__", scripts[0]["text"], "the bridge comes first")
        self.assertIn("__bak_", scripts[1]["text"], "then the page start-up script")
        self.assertIn("dataTransfer", scripts[2]["text"], "then the drop guard")
        self.assertIn("add_WebMessageReceived", [e["what"] for e in before])
        self.assertNotIn("add_WebResourceRequested", [e["what"] for e in log], "no request-based bridge")
        document = client.entries("document")[0]
        self.assertEqual(document["uri"], GAME)
        self.assertEqual(document["scripts"], [s["id"] for s in scripts], "the first document gets every script")
        self.assertEqual(client.entries("not implemented"), [], "the stand-in covers what the client calls")
        self.close(client, hwnd)

    def test_dpi_awareness_comes_before_com_and_any_window(self):
        client, hwnd = self.start_shown()
        log = client.log()
        watched = next(e for e in log if e["what"] == "watching imports")
        self.assertTrue(all(watched[f] for f in ("SetProcessDpiAwarenessContext", "CoInitializeEx",
                                                 "CreateWindowExW")), watched)
        first = {e["function"]: e["n"] for e in log if e["what"] == "first call"}
        self.assertLess(first["SetProcessDpiAwarenessContext"], first["CoInitializeEx"])
        self.assertLess(first["SetProcessDpiAwarenessContext"], first["CreateWindowExW"])
        self.close(client, hwnd)

    # ------------------------------------------------------------- fullscreen

    def assert_fullscreen(self, s):
        self.assertEqual(s["style"] & (WS_CAPTION | WS_THICKFRAME), 0, "no frame in fullscreen")
        self.assertEqual(s["window_rect"], s["monitor"], "covers the monitor")
        self.assertFalse(s["maximized"], "restored before covering the monitor, so the taskbar goes")

    def test_f11_and_alt_enter_from_maximized_and_from_restored(self):
        client, hwnd = self.start_shown()
        for key in ("F11", "Alt+Enter"):
            with self.subTest(key=key, start="maximized"):
                before = self.view_follows_client(hwnd)
                self.assertTrue(before["maximized"])
                self.assert_fullscreen(self.toggle(client, hwnd, key))
                after = self.toggle(client, hwnd, key)
                self.assertTrue(after["maximized"], "maximized again")
                self.assertEqual(after["style"], before["style"])
                self.assertEqual(after["window_rect"], before["window_rect"])
        self.probe.ask(op="show", hwnd=hwnd, how="restore")
        for key in ("F11", "Alt+Enter"):
            with self.subTest(key=key, start="restored"):
                before = self.view_follows_client(hwnd)
                self.assertFalse(before["maximized"])
                self.assert_fullscreen(self.toggle(client, hwnd, key))
                after = self.toggle(client, hwnd, key)
                self.assertFalse(after["maximized"])
                self.assertEqual(after["style"], before["style"])
                self.assertEqual(after["window_rect"], before["window_rect"], "the placement comes back")
                self.assertEqual(after["client_size"], [1280, 800])
        self.close(client, hwnd)

    # ----------------------------------------------------------------- bridge

    def test_built_in_calls_are_judged_by_the_senders_source(self):
        client, hwnd = self.start_shown()
        version = {"cmd": "plugin:app|version", "args": {}}
        refused = "Command plugin:app|version not allowed by ACL"
        cases = [
            (GAME, True),
            (GAME + "some/page?x=1#y", True),
            ("https://play.quillabront.com:8443/", False),
            ("http://play.quillabront.com/", False),
            ("https://evil.example/", False),
            ("https://play.quillabront.com.evil.example/", False),
            ("about:blank", False),
            ("data:text/html,hello", False),
        ]
        for number, (source, admitted) in enumerate(cases, start=1):
            with self.subTest(source=source):
                answers = self.call(client, hwnd, source, dict(version, id=number))
                expected = {"id": number, "ok": True, "result": "0.7.6"} if admitted else \
                    {"id": number, "ok": False, "error": refused}
                self.assertEqual(answers, [dict(expected, to="top", frame=None)])
        with self.subTest("application commands are open to all; unknown ones are not found"):
            answers = self.call(client, hwnd, "https://evil.example/", {"id": 50, "cmd": "nope", "args": {}})
            self.assertEqual(answers, [{"id": 50, "ok": False, "error": "Command nope not found",
                                        "to": "top", "frame": None}])
        for number, source in ((51, None), (53, ""), (54, "not a URL")):
            with self.subTest("a sender the engine does not name is refused", source=source):
                answers = self.call(client, hwnd, source, dict(version, id=number))
                self.assertTrue(answers, "an error answer")
                self.assertFalse(any(a["ok"] for a in answers), answers)
        with self.subTest("a message that is not a string is never dispatched"):
            answers = self.call(client, hwnd, GAME, dict(version, id=52), as_json=True)
            self.assertTrue(answers, "an error answer")
        self.assertFalse(any(a["ok"] for a in answers), answers)
        self.close(client, hwnd)

    def test_frames_are_answered_alone_and_get_no_built_in_command(self):
        # The engine names a frame's address, not its origin, and hides whether it is
        # sandboxed: every frame is judged "null", the game's own included.
        client, hwnd = self.start_shown()
        refused = "Command plugin:app|version not allowed by ACL"
        cases = [("foreign", "https://evil.example/frame.html"), ("game", GAME + "frame.html")]
        for number, (name, source) in enumerate(cases, start=1):
            with self.subTest(frame=name):
                after = client.last_n()
                self.probe.send(hwnd, op="frame", name=name, source=source)
                client.wait_entry("frame.add_WebMessageReceived", lambda e: e["frame"] == name, after=after)
                answers = self.call(client, hwnd, source, {"id": number, "cmd": "plugin:app|version", "args": {}},
                                    frame=name)
                self.assertEqual(answers, [{"id": number, "ok": False, "error": refused, "to": "frame",
                                            "frame": name}], "answered to that frame only")
        with self.subTest("the frame's own application command"):
            answers = self.call(client, hwnd, GAME, {"id": 9, "cmd": "nope", "args": {}}, frame="game")
            self.assertEqual(answers, [{"id": 9, "ok": False, "error": "Command nope not found", "to": "frame",
                                        "frame": "game"}])
        self.close(client, hwnd)

    def test_frames_inside_frames_are_heard_only_where_the_runtime_shows_them(self):
        # Without ICoreWebView2Frame7 the engine never shows a frame inside a frame, and its
        # calls vanish; the page script then refuses them itself unless told otherwise.
        cases = [({}, True), ({"no_frame7": 1}, False)]
        for switches, heard in cases:
            with self.subTest(runtime="with ICoreWebView2Frame7" if heard else "older"):
                client, hwnd = self.start_shown(**switches)
                try:
                    after = client.last_n()
                    self.probe.send(hwnd, op="frame", name="outer", source=GAME + "outer.html")
                    client.wait_entry("frame.add_WebMessageReceived", lambda e: e["frame"] == "outer", after=after)
                    self.probe.send(hwnd, op="frame", name="inner", source=GAME + "inner.html", parent="outer")
                    client.wait_entry("frame", lambda e: e.get("frame") == "inner", after=after)
                    answers = self.call(client, hwnd, GAME + "inner.html", {"id": 7, "cmd": "nope", "args": {}},
                                        frame="inner")
                    told = [e for e in client.entries("AddScriptToExecuteOnDocumentCreated")
                            if e["text"].startswith('Object.defineProperty(window, "__SHELL_NESTED_FRAMES_HEARD__"')]
                    if heard:
                        self.assertEqual(answers, [{"id": 7, "ok": False, "error": "Command nope not found",
                                                    "to": "frame", "frame": "inner"}])
                        self.assertEqual(len(told), 1, "later documents are told their nested frames are heard")
                    else:
                        self.assertEqual(answers, [], "the older engine drops the call")
                        self.assertTrue(client.entries("nested frame message dropped"))
                        self.assertEqual(told, [], "nested frames keep refusing their calls")
                finally:
                    self.close(client, hwnd)

    # ------------------------------------------------------- process failures

    def test_a_dead_renderer_reloads_the_page(self):
        client, hwnd = self.start_shown()
        after = client.last_n()
        self.probe.send(hwnd, op="process_failed", kind="renderer")
        reloaded = client.wait_entry("Reload", after=after)
        client.wait_entry("document", lambda e: e["uri"] == GAME, after=reloaded["n"])
        self.close(client, hwnd)

    def rebuilt_after_browser_failure(self, client, hwnd):
        """Kills the browser process; returns the log entries of the web view built after it."""
        after = client.last_n()
        self.probe.send(hwnd, op="process_failed", kind="browser")
        document = client.wait_entry("document", after=after)
        return [e for e in client.log() if after < e["n"] <= document["n"]]

    def test_a_new_environment_that_fails_once_is_tried_again(self):
        # (failures of the new environment, whether the client goes on)
        for failures, goes_on in ((1, True), (2, False)):
            with self.subTest(failures=failures):
                client, hwnd = self.start_shown()
                try:
                    self.probe.send(hwnd, op="fail_environments", count=failures)
                    if goes_on:
                        rebuilt = self.rebuilt_after_browser_failure(client, hwnd)
                        self.assertEqual(rebuilt[-1]["uri"], GAME)
                        created = [e for e in rebuilt if e["what"] == "CreateCoreWebView2EnvironmentWithOptions"]
                        self.assertEqual([e["fail"] for e in created], [True, False])
                        self.close(client, hwnd)
                    else:
                        self.probe.send(hwnd, op="process_failed", kind="browser")
                        status, lines = client.wait_exit()
                        self.assertEqual(status, 101)
                        self.assertEqual(len(lines), 1, lines)
                        self.assertIn("no new web view could be made", lines[0])
                finally:
                    self.stop_now(client)

    def test_a_dead_browser_process_gets_a_new_web_view_until_it_keeps_dying(self):
        client, hwnd = self.start_shown()
        for restart in (1, 2, 3):
            with self.subTest(restart=restart):
                rebuilt = self.rebuilt_after_browser_failure(client, hwnd)
                steps = [e["what"] for e in rebuilt]
                for step in ("CreateCoreWebView2EnvironmentWithOptions", "CreateCoreWebView2Controller",
                             "add_WebMessageReceived", "Navigate"):
                    self.assertIn(step, steps)
                scripts = [e for e in rebuilt if e["what"] == "AddScriptToExecuteOnDocumentCreated"]
                self.assertEqual(len(scripts), 3)
                self.assertIn("__bak_", scripts[1]["text"], "the page start-up script restores the keys")
                self.assertLess(steps.index("add_WebMessageReceived"), steps.index("Navigate"))
                self.assertEqual(rebuilt[-1]["uri"], GAME, "the page it showed")
                self.assertEqual(self.probe.client_windows(), [hwnd], "in the same window")
                self.view_follows_client(hwnd)
                answers = self.call(client, hwnd, GAME, {"id": restart, "cmd": "plugin:app|version", "args": {}})
                self.assertEqual(answers, [{"id": restart, "ok": True, "result": "0.7.6", "to": "top",
                                            "frame": None}], "the new web view's bridge answers")
        self.probe.send(hwnd, op="process_failed", kind="browser")
        status, lines = client.wait_exit()
        self.assertEqual(status, 101, "a browser process that keeps dying ends the client")
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("browser process", lines[0])

    # ----------------------------------------------------------- offline page

    def test_offline_page_appears_and_retries_until_the_site_answers(self):
        client = self.start(offline=1)
        pid = client.pid()
        hwnd = wait_until(lambda: next(iter(self.probe.client_windows(pid)), None), "the client's window")
        shown = client.wait_entry("NavigateToString")
        self.assertIn("Retry", shown["html"])
        self.assertIn(GAME, shown["html"])
        offline = client.wait_entry("document", lambda e: e["uri"].startswith("data:"), after=shown["n"])
        self.assertEqual(offline["scripts"], ["1", "2", "3"],
                         "the page start-up script runs on the offline page too, with F11 and Alt+Enter")
        retry = client.wait_entry("Navigate", lambda e: e["uri"] == GAME, after=shown["n"], timeout=10)
        self.probe.send(hwnd, op="offline", on=False)
        document = client.wait_entry("document", lambda e: e["uri"] == GAME, after=retry["n"], timeout=20)
        self.assertEqual(document["scripts"], ["1", "2", "3"])
        self.close(client, hwnd)

    def test_f11_and_alt_enter_work_on_the_offline_page(self):
        client = self.start(offline=1)
        pid = client.pid()
        hwnd = wait_until(lambda: next(iter(self.probe.client_windows(pid)), None), "the client's window")
        client.wait_entry("document", lambda e: e["uri"].startswith("data:"))
        for key in ("F11", "Alt+Enter"):
            with self.subTest(key=key):
                before = self.view_follows_client(hwnd)
                self.assert_fullscreen(self.toggle(client, hwnd, key))
                after = self.toggle(client, hwnd, key)
                self.assertEqual(after["window_rect"], before["window_rect"], "the placement comes back")
        self.close(client, hwnd)

    # ------------------------------------------------------ exits and failures

    def test_each_injected_failure_ends_with_101_and_one_line(self):
        cases = [
            ("environment", "creating the WebView2 environment"),
            ("controller", "creating the web view"),
            ("navigate", "opening " + GAME),
        ]
        for failure, cause in cases:
            with self.subTest(failure=failure):
                client = self.start(fail=failure)
                status, lines = client.wait_exit()
                self.assertEqual(status, 101)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(SETUP_FAILED + cause), lines[0])

    # -------------------------------------------------------- single instance

    def test_a_second_start_hands_over_to_a_running_first(self):
        first, hwnd = self.start_shown()
        self.probe.ask(op="show", hwnd=hwnd, how="minimize")
        wait_until(lambda: self.probe.state(hwnd)["minimized"], "the first window to be minimized")
        second = self.start()
        status, lines = second.wait_exit()
        self.assertEqual((status, lines), (0, []))
        self.assertEqual([e["what"] for e in second.log() if e["what"].startswith("CreateCoreWebView2")], [],
                         "the second start never made a web view")
        self.assertEqual(self.probe.client_windows(), [hwnd], "still one window")
        s = wait_until(lambda: (lambda s: s if not s["minimized"] else None)(self.probe.state(hwnd)),
                       "the first window to come forward")
        self.assertTrue(s["foreground"])
        self.close(first, hwnd)

    def test_a_second_start_runs_normally_when_the_first_window_does_not_answer(self):
        first, hwnd = self.start_shown()
        self.probe.send(hwnd, op="hang", ms=15000)
        first.wait_entry("command", lambda e: "hang" in e["text"])
        time.sleep(1)
        second, second_hwnd = self.start_shown()
        self.assertEqual(sorted(self.probe.client_windows()), sorted([hwnd, second_hwnd]))
        self.close(second, second_hwnd)
        first.wait_entry("hang over", timeout=30)
        self.close(first, hwnd)

    def test_the_guard_is_released_with_the_window(self):
        first, hwnd = self.start_shown(slow_exit=8000)
        self.probe.ask(op="close", hwnd=hwnd)
        wait_until(lambda: not self.probe.client_windows(), "the first window to go")
        self.assertIsNone(first.process.poll(), "the first process is still ending")
        second, second_hwnd = self.start_shown()
        self.assertEqual(first.wait_exit()[0], 0)
        self.close(second, second_hwnd)


# What the page itself does (navigations, new windows, other programs, hangs, keys, calls
# the host cannot read) runs in the same session, from its own file. That file imports
# this one by name; when this one runs as the program, that name is this module.
sys.modules.setdefault("test_stand_in", sys.modules[__name__])
from stand_in_page_tests import *  # noqa: E402,F401,F403


def main():
    global EXE, DLL, PROBE, ICONS
    if len(sys.argv) < 5 or "WINE" not in os.environ:
        print(__doc__, file=sys.stderr)
        return 2
    EXE, DLL, PROBE, ICONS = (os.path.abspath(a) for a in sys.argv[1:5])
    started = time.monotonic()
    result = unittest.main(argv=[sys.argv[0]] + sys.argv[5:], exit=False, verbosity=2).result
    print("Wine driver: %.1f s" % (time.monotonic() - started), file=sys.stderr)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
