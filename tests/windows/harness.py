"""The Windows client under Wine against the stand-in web view: the session every
tests/windows/test_<feature>.py runs in, and what its tests share.

Each test program copies the unchanged release quillabront.exe into a temporary folder
with the stand-in WebView2Loader.dll and the window probe beside it, and runs it inside a
Wine session (tests/windows/wine_session.sh: a private display and a fresh prefix). Run
alone, a program makes a session of its own (in_wine_session.sh); under CTest every
program shares one (WINE_SESSION_DIR, shared_wine_session.sh), as a fresh prefix alone
takes about 15 s:

    tests/windows/test_window.py [unittest options]

QUILLABRONT_WINDOWS_EXE names the executable (default build-windows/src/quillabront.exe);
the stand-in and the probe are taken from the same build's tests/windows.

The stand-in logs every call it receives (one JSON object a line) and takes scripted
commands (page messages from a given Source, frames, process failures, going offline,
hanging) through the window probe, which also reads and changes the window as the
desktop would.
"""

import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
EXE = os.path.abspath(os.environ.get("QUILLABRONT_WINDOWS_EXE",
                                     os.path.join(ROOT, "build-windows", "src", "quillabront.exe")))
TOOLS = os.path.join(os.path.dirname(os.path.dirname(EXE)), "tests", "windows")
DLL = os.path.join(TOOLS, "stand_in", "WebView2Loader.dll")
PROBE = os.path.join(TOOLS, "window_probe.exe")
ICONS = os.path.join(ROOT, "icons")

GAME = "https://play.quillabront.com/"
OTHER_SITE = "https://sign-in.example/login"
WINDOW_CLASS = "QuillabrontShellWindow"
SETUP_FAILED = "Failed to setup app: error encountered during setup hook: "
WS_CAPTION = 0x00C00000
WS_THICKFRAME = 0x00040000
WAIT = 30  # seconds for anything the client does on its own
# What the stand-in logs when the client hands something to the desktop.
SHELL_EXECUTE = "ShellExecuteW"
DIALOG_CLASS = "#32770"  # a dialog box's window class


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


def data_folders():
    """The client's data folder in the session's prefix (one a Wine user)."""
    return glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local",
                                  "com.quillabront.desktop"))


def support_log_text():
    """The client's support log in this Wine prefix ("" before it is made)."""
    for folder in data_folders():
        path = os.path.join(folder, "support.log")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                return f.read()
    return ""


def support_log_lines():
    return support_log_text().splitlines()


def forget_profile_files(*names):
    """Removes these files from the client's data folder: a test that starts from none."""
    for folder in data_folders():
        for name in names:
            if os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))


# FOLDERID_Downloads, as "User Shell Folders" names it.
DOWNLOADS_VALUE = "{374DE290-123F-4565-9164-39C4925E467B}"
SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"


def set_downloads_folder(windows_path):
    subprocess.run([os.environ["WINE"], "reg", "add", SHELL_FOLDERS, "/v", DOWNLOADS_VALUE, "/t", "REG_EXPAND_SZ",
                    "/d", windows_path, "/f"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)


def own_downloads_folder():
    """Makes a folder of this run's own the player's Downloads folder, not the machine's, and
    answers it; release_downloads_folder puts the setting back and removes the folder."""
    folder = tempfile.mkdtemp(prefix="quillabront-downloads-")
    set_downloads_folder(wine_path(folder))
    return folder


def release_downloads_folder(folder):
    subprocess.run([os.environ["WINE"], "reg", "delete", SHELL_FOLDERS, "/v", DOWNLOADS_VALUE, "/f"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    shutil.rmtree(folder, ignore_errors=True)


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
        # What Wine or the probe says goes to a file, for the error if the probe ends.
        self.errors = tempfile.TemporaryFile(mode="w+", encoding="utf-8", errors="replace")
        self.process = subprocess.Popen([os.environ["WINE"], os.path.join(folder, "window_probe.exe")],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.errors, text=True, bufsize=1)

    def ended(self):
        try:
            status = self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            status = "still running"
        self.errors.seek(0)
        said = self.errors.read()[-2000:].strip()
        return AssertionError("the window probe ended (status %s)%s" % (status, ": " + said if said else ""))

    def ask(self, **request):
        try:
            self.process.stdin.write(json.dumps(request) + "\n")
            self.process.stdin.flush()
        except BrokenPipeError:
            raise self.ended() from None
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise self.ended()
            if line.startswith("{"):
                return json.loads(line)

    def stop(self):
        try:
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.errors.close()

    def dialog_windows(self, pid):
        """The process's dialog boxes, as the probe describes windows."""
        return [w for w in self.ask(op="windows")["windows"] if w["class"] == DIALOG_CLASS and w["pid"] == pid]

    def dialogs(self, pid):
        return [w["hwnd"] for w in self.dialog_windows(pid)]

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


class WineTest(unittest.TestCase):
    """One folder and probe for every test of a class, and the helpers the tests share."""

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

    def assert_ends_with_one_line(self, client, why, reason):
        """The client ends by itself with status 101 and one line on stderr; answers that line."""
        status, lines = client.wait_exit()
        self.assertEqual(status, 101, why)
        self.assertEqual(len(lines), 1, lines)
        self.assertIn(reason, lines[0])
        return lines[0]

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

    def assert_fullscreen(self, s):
        self.assertEqual(s["style"] & (WS_CAPTION | WS_THICKFRAME), 0, "no frame in fullscreen")
        self.assertEqual(s["window_rect"], s["monitor"], "covers the monitor")
        self.assertFalse(s["maximized"], "restored before covering the monitor, so the taskbar goes")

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

    def settle(self, client, hwnd):
        """Waits until every command sent so far has run: one more, answered, goes last."""
        after = client.last_n()
        self.probe.send(hwnd, op="message", source=GAME, text=json.dumps({"id": 999999, "cmd": "nope", "args": {}}))
        client.wait_entry("answer", lambda e: json.loads(e["text"]).get("id") == 999999, after=after)

    def page_stays(self, client, after, uri=GAME):
        """The top document is still `uri`: nothing committed since `after` but it."""
        documents = [e["uri"] for e in client.entries("document") if e["n"] > after]
        self.assertTrue(all(d == uri for d in documents), documents)
        shown = [e["uri"] for e in client.entries("document")]
        self.assertEqual(shown[-1], uri, "the page the window shows")


def main():
    """Runs the calling test program's tests inside a Wine session, making one if none is given."""
    if "WINE" not in os.environ:
        session = os.path.join(HERE, "in_wine_session.sh")
        os.execv(session, [session, sys.executable, os.path.abspath(sys.argv[0])] + sys.argv[1:])
    for path in (EXE, DLL, PROBE):
        if not os.path.isfile(path):
            sys.exit("%s does not exist; build the windows preset first" % path)
    started = time.monotonic()
    result = unittest.main(module="__main__", exit=False, verbosity=2).result
    print("Wine driver: %.1f s" % (time.monotonic() - started), file=sys.stderr)
    sys.exit(0 if result.wasSuccessful() else 1)
