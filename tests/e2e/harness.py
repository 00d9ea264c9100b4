"""End-to-end harness: the real client under Xvfb against a local HTTPS stand-in.

Each test process re-runs itself in a private mount and network namespace
(`unshare`, as root). Inside it, loopback is brought up, /etc/hosts maps the game
site's real name to 127.0.0.1, and the system CA bundle is replaced by a
throwaway authority made for this run; so the release build reaches the
stand-in under https://play.quillabront.com/ with TLS checks on, and ports and
names cannot collide with anything outside. Every process a test starts is
stopped by its process id.
"""

import atexit
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

import processes

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CLIENT = os.environ.get("QUILLABRONT_CLIENT", os.path.join(ROOT, "build", "src", "quillabront"))
GAME_HOST = "play.quillabront.com"
HOST_NAMES = [GAME_HOST, "www.play.quillabront.com", "other.example", "play.quillabront.com.example.org"]
SANDBOX_MARK = "QUILLABRONT_E2E_SANDBOX"


def enter_sandbox():
    """Re-executes this process inside its own mount and network namespace."""
    if os.environ.get(SANDBOX_MARK) == "1":
        return
    if os.geteuid() != 0:
        raise SystemExit("the end-to-end tests need root for their private namespaces")
    env = dict(os.environ, **{SANDBOX_MARK: "1"})
    os.execvpe("unshare", ["unshare", "--mount", "--net", "--propagation", "private", "--",
                           sys.executable] + sys.argv, env)


class Environment:
    """Per-process set-up inside the namespace: loopback, names, certificates."""

    _instance = None
    # Tests keep their X sockets to themselves; the demo turns this off to reach the
    # user's own display.
    private_x_sockets = True

    @classmethod
    def get(cls):
        if cls._instance is None:
            cls._instance = cls()
        return cls._instance

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="quillabront-e2e-")
        # Everything the tests made (profiles, logs, certificates) goes when the process ends.
        atexit.register(shutil.rmtree, self.dir, True)
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        # getaddrinfo with AI_ADDRCONFIG (as GLib's resolver calls it) finds no IPv4 answer at
        # all while only loopback addresses exist; one documentation-range address on lo
        # counts as configured. Nothing is ever sent to it.
        subprocess.run(["ip", "addr", "add", "192.0.2.1/32", "dev", "lo"], check=True)
        certs = os.path.join(self.dir, "certs")
        subprocess.run(["sh", os.path.join(ROOT, "tests", "site", "make_certs.sh"), certs] + HOST_NAMES +
                       ["127.0.0.1"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.cert = os.path.join(certs, "site.pem")
        self.key = os.path.join(certs, "site.key")
        hosts = os.path.join(self.dir, "hosts")
        with open(hosts, "w") as f:
            f.write("127.0.0.1 localhost\n::1 localhost\n")
            for name in HOST_NAMES:
                f.write("127.0.0.1 %s\n" % name)
        self._bind(hosts, "/etc/hosts")
        # Trusted the way the system trusts its authorities: through the system bundle.
        self._bind(os.path.join(certs, "ca.pem"), "/etc/ssl/certs/ca-certificates.crt")
        # X sockets of this process's own: the web process's sandbox reaches the display
        # through the socket file, and another test's X server must not share or remove it.
        if self.private_x_sockets:
            os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
            subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp/.X11-unix"], check=True)
        # Xvfb run as root compiles its keymap into /var/lib/xkb/server-<display>.xkm. With
        # private sockets every test's server is display 0, and servers starting at once in
        # other tests wrote and removed the same file: "XKB: Failed to compile keymap", and
        # Xvfb exited. Each process gets a folder of its own.
        os.makedirs("/var/lib/xkb", exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "tmpfs", "/var/lib/xkb"], check=True)

    @staticmethod
    def _bind(source, target):
        subprocess.run(["mount", "--bind", source, target], check=True)


class Process:
    def __init__(self, args, env=None, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw):
        self.popen = subprocess.Popen(args, env=env, stdout=stdout, stderr=stderr, start_new_session=True, **kw)

    @property
    def pid(self):
        return self.popen.pid

    def wait(self, timeout):
        """Waits for the process to end, and then for the processes it started in its session:
        a client's engine helpers (its network process among them) outlive it for a moment,
        still writing its data folder, and the next client must not meet them there."""
        deadline = None if timeout is None else time.monotonic() + timeout
        status = self.popen.wait(timeout=timeout)
        while any(int(fields[3]) == self.popen.pid for _, _, fields in processes.running()):
            if deadline is not None and time.monotonic() > deadline:
                raise AssertionError("processes that process %d started still run %s s after it was waited for"
                                     % (self.popen.pid, timeout))
            time.sleep(0.05)
        return status

    def stop(self):
        if self.popen.poll() is None:
            try:
                os.killpg(self.popen.pid, signal.SIGTERM)
                self.popen.wait(timeout=5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(self.popen.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.popen.wait(timeout=5)


class Site:
    """One HTTPS stand-in server with its own folder and request log."""

    def __init__(self, session, port, name):
        env = Environment.get()
        self.root = os.path.join(session.dir, "www-%s" % name)
        shutil.copytree(os.path.join(HERE, "site"), self.root)
        self.log = os.path.join(session.dir, "log-%s.jsonl" % name)
        open(self.log, "w").close()
        self.port = port
        self.process = Process([sys.executable, os.path.join(ROOT, "tests", "site", "server.py"),
                                "--port", str(port), "--cert", env.cert, "--key", env.key,
                                "--root", self.root, "--log", self.log], stdout=subprocess.PIPE)
        line = self.process.popen.stdout.readline().decode()
        if not line.startswith("READY"):
            raise RuntimeError("the test site did not start: %r" % line)
        self.command_id = 0
        self.read_at = 0

    def records(self):
        # The site appends one line a record; a last line without its newline is still being
        # written (the next read has it whole), and may even end inside a character. Once in a
        # full run on a busy machine a whole line did not parse; it is read again before that
        # counts, and a line that stays broken is shown.
        for _ in range(3):
            with open(self.log, encoding="utf-8", errors="replace") as f:
                lines = [line for line in f if line.endswith("\n") and line.strip()]
            try:
                return [json.loads(line) for line in lines]
            except json.JSONDecodeError:
                time.sleep(0.1)
        broken = [(number, line) for number, line in enumerate(lines) if not self._parses(line)]
        raise AssertionError("the site's log %s has lines that are not JSON: %r" % (self.log, broken[:3]))

    @staticmethod
    def _parses(line):
        try:
            json.loads(line)
            return True
        except json.JSONDecodeError:
            return False

    def reports(self, event=None):
        return [r["body"] for r in self.records()
                if r["type"] == "report" and (event is None or r["body"].get("event") == event)]

    def wait_for(self, predicate, timeout=30, what="a report"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for record in self.records():
                if record["type"] == "report" and predicate(record["body"]):
                    return record["body"]
            time.sleep(0.05)
        raise AssertionError("timed out waiting for %s; site saw: %s" % (what, self.records()[-10:]))

    def wait_load(self, count=1, timeout=30):
        """Waits for the count-th document load report and returns it."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            loads = self.reports("load")
            if len(loads) >= count:
                return loads[count - 1]
            time.sleep(0.05)
        raise AssertionError("timed out waiting for load %d; site saw: %s" % (count, self.records()[-10:]))

    def run_js(self, code, timeout=30):
        """Runs code in the page (any document of this site that is open) and returns its result."""
        self.command_id += 1
        command_id = self.command_id
        path = os.path.join(self.root, "command.json")
        with open(path + ".tmp", "w") as f:
            json.dump({"id": command_id, "code": code}, f)
        os.replace(path + ".tmp", path)
        answer = self.wait_for(lambda b: b.get("event") == "result" and b.get("id") == command_id, timeout,
                               "the result of command %d" % command_id)
        return answer

    def stop(self):
        self.process.stop()


# The six local-storage keys the page start-up script keeps in "__bak_" cookies.
MIRRORED = ["playerId", "roomCode", "reconnectSecret", "authToken", "aa", "lowperf"]


def values_for(tag):
    """One distinct value per mirrored key, with characters that need encoding in a cookie."""
    return {key: "%s %s; = \"é\" %d" % (tag, key, i) for i, key in enumerate(MIRRORED)}


def backup_cookies(cookie_header):
    """{key: value} of the mirrored keys' backup cookies in a document.cookie string."""
    from urllib.parse import unquote
    found = {}
    for part in cookie_header.split("; "):
        name, _, value = part.partition("=")
        if name.startswith("__bak_"):
            found[name[len("__bak_"):]] = unquote(value)
    return found


class SessionBase:
    """What every kind of session shares: its processes, stopped in reverse order, its
    stand-in sites and the client's stderr. Subclasses set dir, processes and sites."""

    def site(self, port=443, name="game"):
        site = Site(self, port, name)
        self.sites.append(site)
        self.processes.append(site.process)
        return site

    def wait_until(self, predicate, timeout=15, what="a condition"):
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            last = predicate()
            if last:
                return last
            time.sleep(0.1)
        raise AssertionError("timed out waiting for %s" % what)

    def stderr_text(self):
        with open(self.client_stderr) as f:
            return f.read()

    def stop(self):
        for process in reversed(self.processes):
            process.stop()
        self.processes.clear()


# A control over the whole page, so that a real click anywhere on the window is the
# player's gesture that navigations and new windows are judged by. kind: "link" (an <a>
# with the given target), "open" (a button calling window.open), "click" (a button that
# clicks a new <a target=_blank>), "script" (a button whose handler sets location.href),
# "submit" (a POST form's button), "fullscreen" (a button asking for the page's fullscreen),
# "back" (the game's own Back button: history.back()), "flood" (window.open `target` times,
# href + a number), "permission" (asks for the kind named by href).
OVERLAY = """(function (kind, href, target) {
  var old = document.getElementById("overlay");
  if (old) old.remove();
  var control = document.createElement(kind === "link" ? "a" : "button");
  var holder = control;
  if (kind === "submit") {
    holder = document.createElement("form");
    holder.method = "post";
    holder.action = href;
    holder.appendChild(control);
  }
  control.id = "overlay";
  control.textContent = kind + " " + href;
  control.addEventListener("click", function () { window.__overlayClicks = (window.__overlayClicks || 0) + 1; });
  control.style.cssText = "position:fixed;left:0;top:0;width:100vw;height:100vh;z-index:2147483647;display:block";
  if (kind === "link") {
    control.href = href;
    if (target) control.target = target;
  } else if (kind === "open") {
    control.onclick = function () { window.open(href); };
  } else if (kind === "script") {
    control.onclick = function () { location.href = href; };
  } else if (kind === "submit") {
    control.type = "submit";
  } else if (kind === "back") {
    control.onclick = function () { history.back(); };
  } else if (kind === "flood") {
    // target: how many new windows the one click asks for.
    control.onclick = function () { for (var n = 0; n < Number(target); n++) window.open(href + n); };
  } else if (kind === "permission") {
    // href: the kind asked for. What the document gets is kept where the driver reads it;
    // getUserMedia's refusal is a NotAllowedError (Media Capture and Streams).
    control.onclick = function () {
      control.remove();
      var asked = href === "microphone"
        ? new Promise(function (resolve) { resolve(navigator.mediaDevices.getUserMedia({audio: true})); }).then(
            function (stream) { stream.getTracks().forEach(function (t) { t.stop(); }); return "granted"; },
            function (e) { if (e && e.name === "NotAllowedError") return "denied"; throw e; })
        : Notification.requestPermission();
      asked.then(function (p) { window.__permission = p; }, function (e) { window.__permission = "error: " + e; });
    };
  } else if (kind === "fullscreen") {
    control.onclick = function () {
      control.remove();
      document.documentElement.requestFullscreen().catch(function (e) { window.__fullscreenError = String(e); });
    };
  } else {
    control.onclick = function () {
      var link = document.createElement("a");
      link.href = href;
      link.target = "_blank";
      document.body.appendChild(link);
      link.click();
    };
  }
  document.body.appendChild(holder);
  window.__overlayClicks = 0;
  return true;
})(%s, %s, %s)"""


class Session(SessionBase):
    """Xvfb, a window manager, stand-in sites and the client, for one test."""

    def __init__(self, test):
        Environment.get()
        self.dir = tempfile.mkdtemp(prefix="session-", dir=Environment.get().dir)
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.processes = []
        self.sites = []
        self.client = None
        # The client's nice value: below 0 it runs ahead of whatever else the machine runs.
        self.client_priority = 0
        # Registered first, so that Xvfb goes too when the window manager fails to start.
        test.addCleanup(self.stop)
        self.display = self._start_xvfb()
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": self.display,
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_RUNTIME_DIR": runtime,
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
            "GTK_A11Y": "none",
            "LANG": "C.UTF-8",
        }
        self._start_window_manager()

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        # No auto-repeat (-r): on a busy machine xdotool's press and release of one key can
        # come far enough apart for the server to repeat the key, and one F5 becomes two.
        log = os.path.join(self.dir, "xvfb.log")
        with open(log, "w") as f:
            xvfb = Process(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                            "-r"], stderr=f, pass_fds=(write_fd,))
        self.processes.append(xvfb)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            with open(log) as f:
                raise RuntimeError("Xvfb did not start: " + f.read()[-2000:])
        return ":" + number

    def _start_window_manager(self):
        # Once in a long run openbox went without a word; one that exits is started again,
        # and a failure says what it printed.
        log = os.path.join(self.dir, "openbox.log")
        for attempt in range(3):
            with open(log, "w") as f:
                # Both streams: GLib prints openbox's messages on stdout, its warnings on stderr.
                openbox = Process(["openbox", "--sm-disable"], env=self.env, stdout=f, stderr=f)
            self.processes.append(openbox)
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and openbox.popen.poll() is None:
                out = self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
                if "window id" in out:
                    return
                time.sleep(0.1)
            if openbox.popen.poll() is None:
                break
        with open(log) as f:
            raise RuntimeError("the window manager did not start (exit status %s): %s"
                               % (openbox.popen.poll(), f.read()[-2000:]))

    def x(self, args, check=True):
        done = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=20)
        if check and done.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(args), done.stderr))
        return done.stdout

    def click_until(self, window, arrived):
        """Clicks the window's middle until the page has seen it (`arrived()`): the first click
        on a fresh window can go astray, and is repeated; one the page saw never is. Answers
        whether it arrived."""
        for _ in range(3):
            self.x(["xdotool", "windowactivate", "--sync", str(window)], check=False)
            self.x(["xdotool", "mousemove", "--window", str(window), "640", "400", "click", "1"])
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                if arrived():
                    return True
                time.sleep(0.2)
        return False

    def start_client(self):
        self.client_stderr = os.path.join(self.dir, "client-stderr-%d.txt" % len(self.processes))
        # nice starts the client in its own place, so the process id is the client's.
        command = [CLIENT] if not self.client_priority else ["nice", "-n", str(self.client_priority), CLIENT]
        self.client = Process(command, env=self.env, stderr=open(self.client_stderr, "w"))
        self.processes.append(self.client)
        return self.client

    def client_windows(self):
        """X ids of the client's visible top-level windows, found by its process id."""
        out = self.x(["xdotool", "search", "--onlyvisible", "--pid", str(self.client.pid)], check=False)
        return [int(w) for w in out.split()]

    def main_window(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for w in self.client_windows():
                if self.title(w) == "Quillabront":
                    return w
            time.sleep(0.1)
        raise AssertionError("the client's window did not appear")

    def open_game(self):
        """Serves the game site, starts the client and waits until its window is maximized
        and the page has loaded. Answers the site and the window."""
        site = self.site()
        self.start_client()
        window = self.main_window(timeout=60)
        site.wait_load(timeout=60)
        self.wait_until(lambda: {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= self.wm_state(window),
                        what="the window to open maximized")
        return site, window

    def title(self, window):
        return self.x(["xdotool", "getwindowname", str(window)], check=False).strip()

    def wm_state(self, window):
        out = self.x(["xprop", "-id", str(window), "_NET_WM_STATE"], check=False)
        return set(s.strip().replace("_NET_WM_STATE_", "") for s in out.split("=", 1)[-1].split(",")) \
            if "=" in out else set()

    def size(self, window):
        out = self.x(["xwininfo", "-id", str(window)])
        fields = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        return int(fields["Width"]), int(fields["Height"])

    def key(self, window, keys):
        self.x(["xdotool", "windowactivate", "--sync", str(window)], check=False)
        # Real key events through XTEST; GTK ignores synthetic ones sent to a window.
        self.x(["xdotool", "key", "--clearmodifiers", keys])

    def close_window(self, window):
        self.x(["wmctrl", "-i", "-c", hex(window)])


# Settles a call and reports how it ended, so rejections are results too. Formatted with
# the command and the arguments as page code.
INVOKE = ("window.__SHELL__.core.invoke(%s, %s).then(function (r) { return {ok: r}; },"
          " function (e) { return {error: String(e)}; })")


# Page code that counts the key presses the page is given (installing the counter on
# first use) and answers the count.
COUNT_KEYS = ("window.__keysSeen === undefined && (window.__keysSeen = 0,"
              " addEventListener('keydown', function () { window.__keysSeen++; }, true)); window.__keysSeen")


def invoke(site, command, args=None):
    """Calls a host command from the site's page: {"ok": result} or {"error": text}."""
    answer = site.run_js(INVOKE % (json.dumps(command), json.dumps({} if args is None else args)))
    if "error" in answer:
        raise AssertionError("the page's code itself failed: %s" % answer)
    return answer["result"]


class GameTest(unittest.TestCase):
    """A test that starts with the client showing the game site under Xvfb, its window
    maximized: self.session, self.site, self.client and self.window."""

    def setUp(self):
        self.open_game()

    def open_game(self, env=None):
        """A new session with the game open; `env` adds to the client's environment."""
        self.session = Session(self)
        self.session.env.update(env or {})
        self.prepare_session()
        self.site, self.window = self.session.open_game()
        self.client = self.session.client

    def prepare_session(self):
        """Runs before the client starts, for tests that change its surroundings."""

    def invoke(self, command, args=None, site=None):
        return invoke(site or self.site, command, args)

    def fullscreen(self):
        return "FULLSCREEN" in self.session.wm_state(self.window)

    def run_page_script(self, script):
        """Runs a script that readies the page for the test; it answers true when done."""
        self.assertEqual(self.site.run_js(script).get("result"), True)

    def minimize_for(self, seconds):
        """Leaves the page two seconds in view, then minimizes the window, leaves it so for
        `seconds` and a little more, and brings it back."""
        session, window = self.session, self.window
        time.sleep(2)
        session.x(["xdotool", "windowminimize", "--sync", str(window)])
        session.wait_until(lambda: "HIDDEN" in session.wm_state(window), what="the window to be minimized")
        time.sleep(seconds + 1)
        session.x(["xdotool", "windowactivate", "--sync", str(window)], check=False)
        session.wait_until(lambda: "HIDDEN" not in session.wm_state(window), what="the window to come back")


def main():
    enter_sandbox()
    unittest.main(module="__main__", verbosity=2)


def screenshot(session, window):
    """(width, height, bytes per line, pixel bytes, (r, g, b) byte offsets) of the window's content."""
    # XGetImage fails with BadMatch while the window is not viewable, as it may be for a
    # moment while the window manager handles it: a few tries before that counts.
    for _ in range(6):
        done = subprocess.run(["xwd", "-id", str(window), "-silent"], env=session.env, capture_output=True,
                              timeout=30)
        if done.returncode == 0:
            break
        time.sleep(0.5)
    else:
        raise AssertionError("xwd could not read window %s: %s" % (window, done.stderr.decode(errors="replace")))
    data = done.stdout
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, red_mask, colours = \
        fields[7], fields[11], fields[12], fields[14], fields[19]
    if bits_per_pixel != 32 or red_mask != 0xFF0000:
        raise AssertionError("unexpected screen format: %d bits per pixel, red mask %#x" % (bits_per_pixel, red_mask))
    offsets = (2, 1, 0) if byte_order == 0 else (1, 2, 3)  # least significant byte first: B G R X
    return width, height, bytes_per_line, data[header_size + colours * 12:], offsets


def png_rgba(path):
    """(width, height, bytes) of an 8-bit RGBA, non-interlaced PNG, as our artwork is."""
    import zlib
    with open(path, "rb") as f:
        data = f.read()
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride, out = zlib.decompress(idat), width * 4, bytearray()
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        up = out[(y - 1) * stride:y * stride] if y else bytearray(stride)
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b, c = up[x], (up[x - 4] if x >= 4 else 0)
            p = [0, a, b, (a + b) // 2, 0][kind]
            if kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            line[x] = (line[x] + p) & 0xFF
        out += line
    return width, height, bytes(out)


def window_icons(session, window):
    """{(w, h): RGBA bytes} of the window's _NET_WM_ICON entries."""
    out = session.x(["xprop", "-notype", "-id", str(window), "32c", "_NET_WM_ICON"])
    numbers = [int(n) for n in out.split("=", 1)[1].replace(",", " ").split()]
    icons, at = {}, 0
    while at + 2 <= len(numbers):
        w, h = numbers[at], numbers[at + 1]
        argb = numbers[at + 2:at + 2 + w * h]
        icons[(w, h)] = b"".join(bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255, (p >> 24) & 255)) for p in argb)
        at += 2 + w * h
    return icons


def premultiplied(rgba):
    out = bytearray(rgba)
    for i in range(0, len(out), 4):
        alpha = out[i + 3]
        for c in range(3):
            out[i + c] = (out[i + c] * alpha + 127) // 255
    return bytes(out)
