"""The behaviour driver for the real client under Xvfb (tests/e2e/harness.py): a real
WebKitGTK page from the stand-in site, real key presses and clicks through XTEST, the
window read from the X server and the window manager."""

import io
import json
import math
import os
import shutil
import signal
import struct
import subprocess
import time
import wave
from urllib.parse import urlencode, urlsplit

import harness
from driver import GAME, Driver

# Records the keys and mouse buttons the page gets, in the page's own world (installed once
# a document, emptied at each mark). Each key is also told to the site, so that one the
# page got just before a reload took it away is still counted.
LISTEN = """(function () {
  if (!window.__input) {
    ["keydown", "mousedown", "mouseup", "auxclick", "pointerdown", "pointerup"].forEach(function (type) {
      window.addEventListener(type, function (e) {
        var seen = type.indexOf("key") === 0
          ? {type: type, key: e.key, ctrl: e.ctrlKey, alt: e.altKey, shift: e.shiftKey, meta: e.metaKey}
          : {type: type, button: e.button, buttons: e.buttons};
        window.__input.push(seen);
        if (type === "keydown") navigator.sendBeacon("/__report", JSON.stringify(Object.assign({event: "key"}, seen)));
      }, true);
    });
    if (!window.__fullscreenChanges) {
      window.__fullscreenChanges = [];
      document.addEventListener("fullscreenchange", function () {
        window.__fullscreenChanges.push(!!document.fullscreenElement);
      });
    }
  }
  window.__input = [];
  return true;
})()"""

# How the page starts a navigation without the player's click; the code runs a moment
# after the page answered, so that the answer is not lost with the page.
SCRIPTED = {
    "script": "location.href = %s",
    "replace": "location.replace(%s)",
    "redirect": "location.href = '/__redirect?to=' + encodeURIComponent(%s)",
    "form": "var f = document.createElement('form'); f.method = 'get'; f.action = %s;"
            " document.body.appendChild(f); f.submit()",
    "meta refresh": "var m = document.createElement('meta'); m.httpEquiv = 'refresh';"
                    " m.content = '0; url=' + %s; document.head.appendChild(m)",
}

# Keys as the player reads them -> xdotool's key names.
XDOTOOL_KEYS = {"Ctrl": "ctrl", "Alt": "alt", "Shift": "shift", "Win": "super", "Enter": "Return", "Backspace": "BackSpace",
                "Plus": "plus", "Minus": "minus", "Equal": "equal", "KeypadPlus": "KP_Add",
                "KeypadMinus": "KP_Subtract", "BrowserBack": "XF86Back", "BrowserForward": "XF86Forward"}
# KeyboardEvent.key -> the same names.
PAGE_KEYS = {"ArrowLeft": "Left", "ArrowRight": "Right", "BrowserBack": "BrowserBack",
             "BrowserForward": "BrowserForward", "+": "Plus", "-": "Minus", "=": "Equal"}

# How the player's click asks for a new window -> the overlay's kind.
OPEN_KINDS = {"clicked link": "link", "clicked window.open": "open", "clicked script link": "click"}

FRAME = GAME + "plain-frame.html"
# A page of another site, with the site's driver, meant to be embedded.
OTHER_FRAME = "https://other.example:8443/frame.html"
BAR_READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gtk_bar_reader.py")
# Frames of the game site for downloads, each named PREFIX + its number; answers once all
# have loaded.
DOWNLOAD_FRAMES = """new Promise(function (resolve) {
    var prefix = %s, count = %d, loaded = 0;
    for (var i = 0; i < count; i++) {
        var frame = document.createElement('iframe');
        frame.id = prefix + i;
        frame.onload = function () { if (++loaded === count) resolve(true); };
        frame.src = %s;
        document.body.appendChild(frame);
    }
})"""
DOWNLOAD_CLICK = """(function (frameDocument) {
    var link = frameDocument.createElement('a');
    link.href = %s;
    link.download = %s;
    frameDocument.body.appendChild(link);
    link.click();
})(document.getElementById(%s).contentDocument)"""
ADD_FRAME = """new Promise(function (resolve) {
  var old = document.getElementById("game-frame");
  if (old) old.remove();
  var frame = document.createElement("iframe");
  frame.id = "game-frame";
  if (%s) frame.allow = %s;
  frame.src = %s;
  // Over the whole page, so that a click anywhere on the window is a click in the frame.
  frame.style.cssText = "position:fixed;left:0;top:0;width:100vw;height:100vh;border:0;z-index:2147483647";
  frame.onload = function () { resolve(true); };
  document.body.appendChild(frame);
})"""


# Loops for ever from a moment after it answered, in this document only: the driver runs
# its latest command again in each new document, and the cookie (on disk as soon as it is
# set) keeps the reloaded one from looping.
HANG = ("if (document.cookie.indexOf('hangDone=1') < 0) {"
        " document.cookie = 'hangDone=1; path=/; max-age=600; SameSite=Lax';"
        " setTimeout(function () { for (;;) {} }, 10); }"
        " true")

# A timer that records when it ticks and whether the page was hidden then.
TIMER = """(function (every) {
  window.__ticks = [];
  setInterval(function () { window.__ticks.push([performance.now(), document.visibilityState]); }, every);
  return true;
})(%d)"""
# What the player can right-click, each where the driver clicks it; the page counts the
# right-clicks it sees and those its own handler takes.
MENU_PAGE = """(function () {
  if (document.getElementById("menu-targets")) return true;
  // Placed through the style object: the site's policy refuses style attributes in markup.
  function add(tag, style, set) {
    var element = document.createElement(tag);
    element.style.cssText = "position:fixed;" + style;
    set(element);
    holder.appendChild(element);
    return element;
  }
  var holder = document.createElement("div");
  holder.id = "menu-targets";
  add("input", "left:100px;top:100px;width:400px;height:40px", function (e) {
    e.id = "field";
    e.value = "some text the player typed";
  });
  add("p", "left:100px;top:300px;margin:0;font:40px sans-serif", function (e) {
    e.id = "words";
    e.textContent = "Selectable words of the game";
  });
  var own = add("div", "left:100px;top:500px;width:300px;height:100px;background:#ddd", function (e) { e.id = "own"; });
  add("a", "left:700px;top:100px;font:40px sans-serif", function (e) {
    e.href = "https://example.org/";
    e.textContent = "a link";
  });
  add("img", "left:700px;top:300px;width:200px;height:100px", function (e) { e.src = "/picture.png"; });
  add("video", "left:1100px;top:100px;width:300px;height:150px;background:#333", function (e) {
    e.id = "video";
    e.src = "/tone.wav";
  });
  document.body.appendChild(holder);
  window.__menus = 0;
  window.__ownMenus = 0;
  addEventListener("contextmenu", function () { window.__menus++; }, true);
  own.addEventListener("contextmenu", function (event) {
    event.preventDefault();
    window.__ownMenus++;
  });
  return true;
})()"""
# The right half of the page is the game's drop zone: it accepts drags and records what is
# dropped on it. The left half has no handlers at all.
DROP_ZONE = """(function () {
  if (!document.getElementById("zone")) {
    var zone = document.createElement("div");
    zone.id = "zone";
    zone.style.cssText = "position:fixed;left:50vw;top:0;width:50vw;height:100vh;background:#cde";
    window.__drops = [];
    zone.addEventListener("dragover", function (event) { event.preventDefault(); });
    zone.addEventListener("drop", function (event) {
      event.preventDefault();
      var files = Array.prototype.map.call(event.dataTransfer.files, function (f) { return f.name; });
      window.__drops.push({files: files, uris: event.dataTransfer.getData("text/uri-list").trim()});
    });
    document.body.appendChild(zone);
  }
  return window.__drops.length;
})()"""
DROP_SPOTS = {"the game's drop zone": (1500, 600), "empty page space": (400, 900)}
MENU_SPOTS = {"a text field": (300, 120), "selected words": (200, 325), "empty page space": (1200, 700),
              "a link": (760, 125), "an image": (800, 350), "the page's own handler": (250, 550),
              "a video": (1250, 175)}


# A context's clock and an <audio> element's play(), each a while after it started.
AUDIO_CONTEXT = """new Promise(function (resolve) {
  var context = new AudioContext();
  var oscillator = context.createOscillator();
  oscillator.connect(context.destination);
  oscillator.start();
  var first = context.currentTime;
  setTimeout(function () {
    resolve({state: context.state, advanced: context.currentTime - first});
  }, 1500);
})"""
PLAY = """new Promise(function (resolve) {
  var audio = new Audio("/tone.wav");
  audio.play().then(function () {
    setTimeout(function () { resolve({played: true, time: audio.currentTime, paused: audio.paused}); }, 1000);
  }, function (e) { resolve({played: false, error: e.name + ": " + e.message}); });
})"""


def tone_wav(seconds=3, rate=22050):
    """Three seconds of a 440 Hz tone, as a WAV file's bytes."""
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate)))
                               for i in range(seconds * rate)))
    return out.getvalue()


def xdotool_keys(key):
    parts = key.split("+")
    return "+".join(XDOTOOL_KEYS.get(p, p.lower() if len(p) == 1 else p) for p in parts)


def page_key_name(event):
    name = PAGE_KEYS.get(event["key"], event["key"].upper() if len(event["key"]) == 1 else event["key"])
    modifiers = [m for m, on in (("Win", event.get("meta")), ("Ctrl", event["ctrl"]), ("Alt", event["alt"]),
                                 ("Shift", event["shift"])) if on]
    return "+".join(modifiers + [name])


class X11Driver(Driver):
    engine = "x11"

    def __init__(self, test):
        self.test = test
        self.session = None
        self.other = None
        self.away = False

    # -- the client
    def start(self, situation):
        test = self.test
        self.session = session = harness.Session(test)
        # Set while the window may show something other than a page of the site's (a page
        # that does not answer, the client's own pages): the driver's own calls into the
        # page are then tried briefly and may go unanswered.
        self.away = False
        answers = situation.get("answers")
        if answers and answers != "none":
            # Kept by an earlier run: the file in the client's data folder.
            folder = os.path.join(session.env["XDG_DATA_HOME"], "com.quillabront.desktop")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "permission-answers.json"), "w", encoding="utf-8") as f:
                json.dump(answers, f)
        if situation.get("compositing") == "off":
            session.env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
        self._desktop_openers()
        self._accessibility_bus()
        self.downloads = os.path.join(session.home, "Downloads")  # no user-dirs.dirs: the fallback
        if situation.get("downloads folder") == "unusable":
            self._unusable_downloads_folder()
        if situation.get("offline"):
            # No site at all: the game's host refuses every connection.
            self.site, self.away = None, True
            session.start_client()
            self.window_id = session.main_window(timeout=60)
            # As the game is waited for when the site answers: the client's page in view.
            import test_offline
            session.wait_until(lambda: test_offline.artwork_shown(session, self.window_id), timeout=60,
                               what="the offline page")
        else:
            self.site, self.window_id = session.open_game()
            self._write_site_files()
        self.mark()

    def _write_site_files(self):
        with open(os.path.join(self.site.root, "plain-frame.html"), "w") as f:
            f.write("<!doctype html><meta charset=utf-8><title>Frame</title><p>A frame of the game.</p>")
        with open(os.path.join(self.site.root, "tone.wav"), "wb") as f:
            f.write(tone_wav())
        shutil.copy(os.path.join(harness.ROOT, "icons", "128x128.png"), os.path.join(self.site.root, "picture.png"))

    def _accessibility_bus(self):
        # A session bus of the session's own, through which the client's GTK starts the
        # accessibility bus and reports its widgets there, as on a player's desktop: the
        # bar is read from it (gtk_bar_reader.py).
        session = self.session
        socket = os.path.join(session.dir, "session-bus")
        bus = harness.Process(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket],
                              env=session.env)
        session.processes.append(bus)
        deadline = time.monotonic() + 10
        while not os.path.exists(socket):
            if bus.popen.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the session bus did not start")
            time.sleep(0.05)
        session.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + socket
        session.env.pop("NO_AT_BRIDGE", None)
        session.env.pop("GTK_A11Y", None)

    def _unusable_downloads_folder(self):
        # user-dirs.dirs names a folder that cannot be made: a file stands where its parent would be.
        home = self.session.home
        with open(os.path.join(home, "not-a-folder"), "w") as f:
            f.write("x")
        config = self.session.env["XDG_CONFIG_HOME"]
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/not-a-folder/Downloads"\n')
        self.downloads = os.path.join(home, "not-a-folder", "Downloads")

    def _desktop_openers(self):
        # Stand-ins for the desktop's openers, first on PATH: each records how it was called,
        # the umask it was started under, and when it started (clock ticks since boot, then its
        # process id), which gives the order the client started them in: two started at once
        # may reach the log the other way round. Process ids alone wrap around on a busy machine.
        session = self.session
        bin_dir = os.path.join(session.dir, "bin")
        os.makedirs(bin_dir)
        self.opened_log = os.path.join(session.dir, "opened.jsonl")
        self.umask_file = os.path.join(session.dir, "opener.umask")
        for name in ("xdg-open", "gio", "some-app"):
            path = os.path.join(bin_dir, name)
            with open(path, "w") as f:
                f.write("#!/usr/bin/python3\nimport json, os, sys\nwith open(%r, 'w') as f:\n"
                        "    f.write('%%o' %% os.umask(0))\n"
                        "with open('/proc/self/stat') as f:\n"
                        "    started = int(f.read().rsplit(')', 1)[1].split()[19])\n"
                        "with open(%r, 'a') as log:\n"
                        "    log.write(json.dumps([started, os.getpid(), %r] + sys.argv[1:]) + '\\n')\n"
                        % (self.umask_file, self.opened_log, name))
            os.chmod(path, 0o755)
        session.env["PATH"] = bin_dir + ":" + session.env["PATH"]

    def stop(self):
        if self.session:
            self.session.stop()
            self.session = None
            self.other = None

    def go_to(self, uri):
        if self.site is None:  # offline: the client shows its own page
            return
        if self.shows() == uri:
            return
        count = len(self.site.reports("load"))
        self._from_this_page("location.href = %s" % json.dumps(uri))
        self.site.wait_load(count + 1)
        self.site.run_js("true")

    def _downloads_folder(self):
        return self.downloads

    def _support_log(self):
        return os.path.join(self.session.home, ".local", "state", "com.quillabront.desktop", "support.log")

    def _downloaded(self):
        folder = self._downloads_folder()
        return set(os.listdir(folder)) if os.path.isdir(folder) else set()

    def mark(self):
        self.downloaded_at = self._downloaded()
        log = self._support_log()
        self.log_at = os.path.getsize(log) if os.path.exists(log) else 0
        self.records_at = len(self.site.records()) if self.site else 0
        self.opened_at = len(self._opened())
        self.windows_at = self._windows_now()
        self._in_page(LISTEN)

    def _in_page(self, code):
        if self.site is None:
            return
        if not self.away:
            self.site.run_js(code, timeout=15)
            return
        try:
            self.site.run_js(code, timeout=3)
        except AssertionError:
            pass  # the page does not answer, or the window shows none of the site's

    def settle(self):
        # A navigation or window that a step started would show within this time.
        time.sleep(1.5)
        self._in_page("true")

    # -- what the player does
    def press(self, key):
        x = self.session.x
        if "Wheel" in key:
            # X11's buttons 4 and 5 are the wheel's steps up and down.
            x(["xdotool", "windowactivate", "--sync", str(self.window_id)], check=False)
            x(["xdotool", "mousemove", "--window", str(self.window_id), "640", "400", "keydown", "ctrl",
               "click", "4" if key.endswith("Up") else "5", "keyup", "ctrl"])
        else:
            self.session.key(self.window_id, xdotool_keys(key))

    def side_button(self, button):
        self.session.x(["xdotool", "windowactivate", "--sync", str(self.window_id)], check=False)
        self.session.x(["xdotool", "mousemove", "--window", str(self.window_id), "640", "400",
                        "click", str(7 + button)])

    def set_window(self, how):
        x, w = self.session.x, str(self.window_id)
        if how == "minimize":
            x(["xdotool", "windowminimize", "--sync", w])
        elif how == "restore":
            if "HIDDEN" in self.session.wm_state(self.window_id):  # back from the taskbar first
                x(["xdotool", "windowactivate", "--sync", w], check=False)
            x(["wmctrl", "-i", "-r", hex(self.window_id), "-b", "remove,maximized_vert,maximized_horz"])
        else:
            x(["xdotool", "windowactivate", "--sync", w], check=False)
            x(["wmctrl", "-i", "-r", hex(self.window_id), "-b", "add,maximized_vert,maximized_horz"])

    def _click(self, kind, href, target="", arrived=None, in_frame=False):
        """Clicks the control once it covers the page, until the page has seen the click."""
        code = harness.OVERLAY % (json.dumps(kind), json.dumps(href), json.dumps(target))
        where = "window"
        if in_frame:
            where = "document.getElementById('game-frame').contentWindow"
            code = "%s.eval(%s)" % (where, json.dumps(code))
        else:
            code = "(function (f) { f && f.remove(); })(document.getElementById('game-frame')); " + code
        made = self.site.run_js(code)
        self.test.assertEqual(made.get("result"), True, made)
        count = "(%s.__overlayClicks || 0)" % where
        arrived = arrived or (lambda: self.site.run_js(count).get("result", 0) >= 1)
        if not self.session.click_until(self.window_id, arrived):
            self.test.fail("the page never saw the click on its %s control for %s" % (kind, href))

    def _left_or_clicked(self):
        # The click's handler may take the document away before it answers.
        def check():
            if len(self.site.reports("load")) > self.loads_at_mark():
                return True
            try:
                return self.site.run_js("window.__overlayClicks || 0", timeout=3).get("result", 0) >= 1
            except AssertionError:
                return False
        return check

    def loads_at_mark(self):
        return len([r for r in self.site.records()[:self.records_at]
                    if r["type"] == "report" and r["body"].get("event") == "load"])

    # -- what the page does
    def navigate(self, uri, by):
        if by.startswith("clicked link"):
            target = by[len("clicked link"):].strip()
            self._click("link", uri, target, arrived=self._left_or_clicked())
        elif by == "clicked script":
            self._click("script", uri, arrived=self._left_or_clicked())
        elif by == "form post":
            self._click("submit", "/__redirect?to=" + uri, arrived=self._left_or_clicked())
        else:
            self._from_this_page(SCRIPTED[by] % json.dumps(uri))

    def _from_this_page(self, code):
        # The site's driver runs the latest command in every new document too: the code runs
        # only in the document it was sent to, a moment after that document answered.
        here = self.shows()
        self.site.run_js("location.href === %s && setTimeout(function () { %s; }, 10); true" % (json.dumps(here), code))

    def add_frame(self, other_site=False, allow=""):
        source = FRAME
        if other_site:
            if not self.other:
                self.other = self.session.site(port=8443, name="other")
            source = OTHER_FRAME
        code = ADD_FRAME % (json.dumps(allow), json.dumps(allow), json.dumps(source))
        self.test.assertEqual(self.site.run_js(code).get("result"), True)
        self.frame_start = source

    def call(self, where, command, args):
        if where == "page":
            return harness.invoke(self.site, command, args)
        if where == "other frame":
            return harness.invoke(self.other, command, args)
        frame = "document.getElementById('game-frame').contentWindow.window"
        answer = self.site.run_js(harness.INVOKE.replace("window.__SHELL__", frame + ".__SHELL__")
                                  % (json.dumps(command), json.dumps(args)))
        if "error" in answer:
            raise AssertionError("the page's code itself failed: %s" % answer)
        return answer["result"]

    def frame_navigate(self, uri, by):
        if by == "clicked script":
            self._click("script", uri, in_frame=True)
            return
        code = "setTimeout(function () { %s; }, 10)" % (SCRIPTED[by] % json.dumps(uri))
        self.site.run_js("document.getElementById('game-frame').contentWindow.eval(%s); true" % json.dumps(code))

    def open_window(self, uri, how):
        if how == "script":
            self._from_this_page("window.open(%s)" % json.dumps(uri))
        else:
            self._click(OPEN_KINDS[how], uri, "_blank")

    def frame_open_window(self, uri, how):
        if how == "script":
            self.site.run_js("document.getElementById('game-frame').contentWindow.open(%s); true" % json.dumps(uri))
        else:
            self._click(OPEN_KINDS[how], uri, "_blank", in_frame=True)

    def flood(self, count):
        # One click of the player's; separate clicks as fast as X takes them would already
        # stretch past the link throttle's second.
        self._click("flood", "https://flood.example/", str(count))

    def crash(self):
        import test_resilience  # the e2e tests' reading of the engine's process tree
        self.away = True
        killed = test_resilience.web_processes(self.session.client.pid)
        self.test.assertTrue(killed, "the client runs a web process")
        for pid in killed:
            os.kill(pid, signal.SIGKILL)

    def hang(self):
        self.away = True
        self.site.run_js(HANG)
        time.sleep(1)  # well into the loop

    def start_timer(self, every_ms):
        self.test.assertEqual(self.site.run_js(TIMER % every_ms).get("result"), True)

    def minimize_for(self, seconds):
        session, w = self.session, str(self.window_id)
        time.sleep(2)
        session.x(["xdotool", "windowminimize", "--sync", w])
        session.wait_until(lambda: "HIDDEN" in session.wm_state(self.window_id), what="the window to be minimized")
        time.sleep(seconds + 1)
        session.x(["xdotool", "windowactivate", "--sync", w], check=False)
        session.wait_until(lambda: "HIDDEN" not in session.wm_state(self.window_id), what="the window to come back")

    def _shown_windows(self):
        """The X server's viewable top-level windows (GTK's menu is a window of its own)."""
        out = self.session.x(["xwininfo", "-root", "-children"])
        ids = [line.split()[0] for line in out.splitlines() if line.strip().startswith("0x")]
        return {w for w in ids if "IsViewable" in self.session.x(["xwininfo", "-id", w], check=False)}

    def context_menu(self, target):
        session, w = self.session, str(self.window_id)
        self.test.assertEqual(self.site.run_js(MENU_PAGE).get("result"), True)
        self.site.run_js("getSelection().removeAllRanges(); document.activeElement.blur(); true")
        x, y = MENU_SPOTS[target]
        if target == "a video":
            session.wait_until(lambda: (self.site.run_js("document.getElementById('video').readyState")
                                        .get("result") or 0) >= 1, what="the game's video to load")
        if target == "selected words":
            session.x(["xdotool", "windowactivate", "--sync", w], check=False)
            session.x(["xdotool", "mousemove", "--window", w, str(x), str(y), "click", "--repeat", "3",
                       "--delay", "80", "1"])
            session.wait_until(lambda: self.site.run_js("getSelection().toString()").get("result", "").strip() ==
                               "Selectable words of the game", what="the words to be selected")
        # A right-click can go astray on a fresh window: it is tried three times, and a menu
        # that opens on any of them counts (so a menu that must not open gets three chances).
        seen = self.site.run_js("window.__menus").get("result")
        self.own_menus_at = self.site.run_js("window.__ownMenus").get("result")
        self.right_clicks = 0
        for _ in range(3):
            self.right_clicks += 1
            session.x(["xdotool", "windowactivate", "--sync", w], check=False)
            before = self._shown_windows()
            session.x(["xdotool", "mousemove", "--window", w, str(x), str(y), "click", "3"])
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline:
                if self._shown_windows() - before:
                    session.x(["xdotool", "key", "Escape"])
                    session.wait_until(lambda: not (self._shown_windows() - before), what="the menu to close")
                    return True
                time.sleep(0.2)
        self.test.assertGreater(self.site.run_js("window.__menus").get("result"), seen,
                                "the page saw the right-click on %s" % target)
        return None

    def drop(self, what, where):
        import subprocess
        import sys
        self.drops_at = self.site.run_js(DROP_ZONE).get("result")
        value = "https://other.example/dropped"
        if what == "a file":
            value = os.path.join(self.session.dir, "notes.txt")
            with open(value, "w") as f:
                f.write("not a game\n")
        # A real X drag source (the e2e tests' own), started for this one drop.
        source = harness.Process(["/usr/bin/python3", os.path.join(harness.HERE, "drag_source.py"),
                                  what.split()[-1], value], env=self.session.env, stdout=subprocess.PIPE,
                                 stderr=sys.stderr)
        self.session.processes.append(source)
        try:
            self.test.assertEqual(source.popen.stdout.readline().decode().strip(), "READY")
            found = self.session.wait_until(lambda: self.session.x(["xdotool", "search", "--onlyvisible", "--pid",
                                                                    str(source.pid)], check=False).split(),
                                            what="the drag source's window")
            info = self.session.x(["xwininfo", "-id", found[0]])
            fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
            start = (int(fields["Absolute upper-left X"]) + int(fields["Width"]) // 2,
                     int(fields["Absolute upper-left Y"]) + int(fields["Height"]) // 2)
            end = DROP_SPOTS[where]
            # Pressed on the source, moved there in steps (past the drag threshold), let go.
            self.session.x(["xdotool", "mousemove", str(start[0]), str(start[1])])
            self.session.x(["xdotool", "mousedown", "1"])
            for i in range(1, 13):
                self.session.x(["xdotool", "mousemove", str(start[0] + (end[0] - start[0]) * i // 12 + 1),
                                str(start[1] + (end[1] - start[1]) * i // 12 + 1)])
                time.sleep(0.1)
            time.sleep(0.5)
            self.session.x(["xdotool", "mouseup", "1"])
            # Long enough for a navigation the drop started to commit and report its load.
            time.sleep(3)
        finally:
            source.stop()

    def page_dropped(self):
        drops = self.site.run_js("window.__drops").get("result")[self.drops_at:]
        if not drops:
            return "nothing"
        # What a file drop carries is the engine's matter (WebKitGTK hands the page no data
        # for a file from this source); that the page's handler gets the drop is ours.
        last = drops[-1]
        if last["uris"].startswith("https:"):
            return last["uris"] if last["files"] == [] else "%s with files %s" % (last["uris"], last["files"])
        return "a drop"

    def page_handled_menus(self):
        took = self.site.run_js("window.__ownMenus").get("result") - self.own_menus_at
        return "every right-click" if took == self.right_clicks else "%d of %d" % (took, self.right_clicks)

    def site_answers(self):
        self.site = self.session.site()
        self._write_site_files()
        self.records_at = 0

    def wait(self, seconds):
        time.sleep(seconds)

    def second_start(self):
        session = self.session
        stderr = os.path.join(session.dir, "second-stderr-%d.txt" % len(session.processes))
        second = harness.Process([harness.CLIENT], env=session.env, stderr=open(stderr, "w"))
        session.processes.append(second)
        status = second.wait(timeout=60)

        def in_front():
            active = session.x(["xdotool", "getactivewindow"], check=False).strip()
            return "HIDDEN" not in session.wm_state(self.window_id) and active == str(self.window_id)
        try:
            session.wait_until(in_front, what="the first window to come to the front")
        except AssertionError:
            return "status %s; the first window stayed behind" % status
        titled = session.x(["xdotool", "search", "--onlyvisible", "--name", "^Quillabront$"], check=False)
        if status != 0 or [int(w) for w in titled.split()] != [self.window_id]:
            return "status %s; windows named Quillabront: %s" % (status, titled.split())
        return "handed over"

    def page_back(self, by):
        if by == "clicked script":
            self._click("back", "", arrived=self._left_or_clicked())
        else:
            self._from_this_page("history.back()")

    def download(self, files):
        # The site's /__slow takes two seconds over each file.
        self._download_links([("/__slow?" + urlencode({"name": name, "fill": letter}), name) for name, letter in files])

    def download_cut_short(self, name):
        self._download_links([("/__cut_short?" + urlencode({"name": name}), name)])

    def _download_links(self, links):
        # One frame of the game site for each (one document's links would replace each
        # other's navigation), then every link, [(href, name)], clicked in one task.
        self.downloads_made = getattr(self, "downloads_made", 0) + 1
        prefix = "download-%d-" % self.downloads_made
        made = self.site.run_js(DOWNLOAD_FRAMES % (json.dumps(prefix), len(links), json.dumps(FRAME)), timeout=30)
        self.test.assertEqual(made.get("result"), True, made)
        clicks = ";".join(DOWNLOAD_CLICK % (json.dumps(href), json.dumps(name), json.dumps(prefix + str(number)))
                          for number, (href, name) in enumerate(links))
        self.site.run_js(clicks + "; true")

    def saved(self):
        folder = self._downloads_folder()
        found = {}
        for name in sorted(self._downloaded() - self.downloaded_at):
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            # /__slow's files are 64 KiB of one letter; an empty one is a name still held.
            if len(data) == 64 * 1024 and len(set(data)) == 1:
                found[name] = chr(data[0])
        return found

    def page_fullscreen(self, on):
        if on:
            self._click("fullscreen", "")
        else:
            self.site.run_js("document.exitFullscreen(); true")

    def ask_permission(self, who, kind="notifications"):
        in_frame = who != "page"
        self.asking = "document.getElementById('game-frame').contentWindow" if in_frame else "window"
        self.site.run_js("%s.__permission = null; true" % self.asking)
        self._click("permission", kind, in_frame=in_frame)

    def _questions(self):
        return [w for w in self.session.client_windows() if w != self.window_id]

    def answer_question(self, reply):
        dialog = self._questions()[0]
        if reply in ("left button", "right button"):
            spots = self._button_spots(dialog)
            x, y = spots[0 if reply == "left button" else -1]
            self.session.x(["xdotool", "windowactivate", "--sync", str(dialog)], check=False)
            self.session.x(["xdotool", "mousemove", "--window", str(dialog), str(x), str(y), "click", "1"])
            return
        # The dialog's access keys; Escape closes it.
        self.session.key(dialog, {"Allow": "alt+a", "Don't allow": "alt+d", "close": "Escape"}[reply])

    def _button_spots(self, dialog):
        """The middle of each button in the dialog's lowest row of them, left to right,
        found in its pixels: a button's face differs from the window's background, and
        buttons stand apart by a gap of background."""
        width, height, line, pixels, (r, g, b) = harness.screenshot(self.session, dialog)

        def colour(x, y):
            at = y * line + x * 4
            return pixels[at + r], pixels[at + g], pixels[at + b]

        def faces_on(y):
            background = colour(2, y)
            runs, start = [], None
            for x in range(width):
                differs = max(abs(p - q) for p, q in zip(colour(x, y), background)) > 8
                if differs and start is None:
                    start = x
                elif not differs and start is not None:
                    runs.append((start, x))
                    start = None
            # Glyphs and borders close up into faces: gaps under 4 pixels join.
            faces = []
            for run in runs:
                if faces and run[0] - faces[-1][1] < 4:
                    faces[-1] = (faces[-1][0], run[1])
                else:
                    faces.append(run)
            return [f for f in faces if f[1] - f[0] >= 30]

        for bottom in range(height - 8, height // 2, -1):
            faces = faces_on(bottom)
            if len(faces) >= 2:
                top = bottom
                while top > height // 2 and len(faces_on(top - 1)) == len(faces):
                    top -= 1
                return [((a + z) // 2, (top + bottom) // 2) for a, z in faces]
        self.test.fail("no row of buttons in the question's pixels")

    # -- readings
    def questions(self):
        return len(self._questions())

    def page_has(self):
        return self.site.run_js("%s.__permission || null" % self.asking).get("result") or "waiting"

    def page_reads(self):
        return self.site.run_js("Notification.permission").get("result")

    def page_queries(self):
        return self.site.run_js("navigator.permissions.query({name: 'notifications'}).then(function (s) {"
                                " return s.state; })").get("result")

    def _new_records(self):
        return self.site.records()[self.records_at:] if self.site else []

    def shows(self):
        return self.site.run_js("location.href", timeout=15).get("result") if self.site else None

    def loads(self):
        return [r["body"]["href"] for r in self._new_records()
                if r["type"] == "report" and r["body"].get("event") == "load"]

    def _opened(self):
        # Every call, in the order the lines reached the log (a line without its newline is
        # still being written).
        if not os.path.exists(self.opened_log):
            return []
        with open(self.opened_log) as f:
            return [json.loads(line) for line in f if line.endswith("\n")]

    def opened(self):
        # The calls since the mark, in the order the client started them.
        calls = [call[2:] for call in sorted(self._opened()[self.opened_at:], key=lambda call: call[:2])]
        return [" ".join(call[1:]) if call[0] == "xdg-open" else " ".join(call) for call in calls]

    def browser_umask(self):
        with open(self.umask_file) as f:
            return f.read()

    def past_cache(self):
        # A document loaded past the cache is asked for with "no-cache" and no check of what
        # the cache holds (If-None-Match, If-Modified-Since); a reload that respects the cache
        # asks with "max-age=0". (The page's own polling asks with "no-cache" too, so only the
        # documents' requests count.)
        documents = {urlsplit(href).path + ("?" + urlsplit(href).query if urlsplit(href).query else "")
                     for href in self.loads()}
        return any("no-cache" in (r.get("cache_control") or "") + (r.get("pragma") or "")
                   and not r.get("if_none_match") and not r.get("if_modified_since")
                   for r in self._new_records() if r["type"] == "request" and r["path"] in documents)

    def page_title(self):
        return self.site.run_js("document.title").get("result")

    def keys(self):
        events = self.site.run_js("window.__input || []").get("result") or []
        names = [page_key_name(r["body"]) for r in self._new_records()
                 if r["type"] == "report" and r["body"].get("event") == "key"]
        buttons = [e for e in events if e["type"] != "keydown"]
        for dom_button in sorted({e["button"] for e in buttons}):
            mine = [e for e in buttons if e["button"] == dom_button]
            down = [e["buttons"] for e in mine if e["type"] == "mousedown"]
            up = [e["buttons"] for e in mine if e["type"] == "mouseup"]
            # A side button is a whole press: down, up, auxclick, and the pointer's events,
            # with the button's own bit held while it is down.
            whole = sorted({e["type"] for e in mine}) == ["auxclick", "mousedown", "mouseup", "pointerdown",
                                                           "pointerup"]
            if whole and down == [1 << dom_button if dom_button > 2 else 0] and up == [0]:
                names.append("button %d" % dom_button)
            elif up:
                names.append("button %d, partly: %s" % (dom_button, mine))
        return names

    def window(self):
        s = self.session
        state = s.wm_state(self.window_id)
        info = s.x(["xwininfo", "-id", str(self.window_id)])
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        number = lambda name: int(fields[name].strip())
        return {"title": s.title(self.window_id), "fullscreen": "FULLSCREEN" in state,
                "maximized": {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= state, "minimized": "HIDDEN" in state,
                "windows": len(s.client_windows()),
                "rect": [number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                         number("Height")],
                "size": [number("Width"), number("Height")]}

    def frame_shows(self):
        return self.site.run_js("document.getElementById('game-frame').contentWindow.location.href").get("result")

    def page_is_fullscreen(self):
        return self.site.run_js("!!document.fullscreenElement").get("result")

    def _windows_now(self):
        return {w: self.session.title(w) for w in self.session.client_windows()}

    def engine_acted(self):
        # WebKitGTK's own features (print, find, the inspector) open windows of their own.
        return ["window %s" % title for w, title in self._windows_now().items() if w not in self.windows_at]

    def zoom(self):
        # The web view fills the window: its width over the page's CSS width.
        return self.window()["size"][0] / self.site.run_js("window.innerWidth").get("result")

    def asked(self):
        hosts = [r["host"] for r in self._new_records() if r["type"] == "request"
                 and r["host"] not in ("play.quillabront.com", None)]
        return sorted(set(hosts))

    def sound_without_a_click(self):
        # Nobody has clicked or pressed anything in this client's window yet.
        context = self.site.run_js(AUDIO_CONTEXT).get("result")
        played = self.site.run_js(PLAY).get("result")
        return (context["state"] == "running" and context["advanced"] > 0.5 and played["played"]
                and played["time"] > 0.3) or {"context": context, "played": played}

    def plays(self, types):
        return [t for t in types if self.site.run_js("new Audio().canPlayType(%s)" % json.dumps(t)).get("result")
                == "probably"]

    def ticks_while_hidden(self):
        ticks = self.site.run_js("window.__ticks || []").get("result")
        return [at for at, state in ticks if state == "hidden"]

    def page_visible(self):
        return self.site.run_js("document.visibilityState").get("result") == "visible"

    def client_page(self):
        import test_offline  # the e2e tests' finding of the client pages' artwork on screen
        if test_offline.artwork_shown(self.session, self.window_id) is None:
            if self.site and self.loads():
                self.away = False  # a new document of the site's: it answers again
            return "game"
        # Both of the client's pages show the artwork; the log says which one it loaded last.
        path = self._support_log()
        with open(path, encoding="utf-8") as f:
            events = [line.split(" ")[1] for line in f.read().splitlines()]
        shown = [e for e in events if e in ("load-error", "gave-up")]
        return {"load-error": "offline", "gave-up": "gave up"}.get(shown[-1] if shown else None, "a page of its own")

    def log(self):
        path = self._support_log()
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as f:
            f.seek(self.log_at)
            return f.read().splitlines()

    def whole_log(self):
        with open(self._support_log(), encoding="utf-8") as f:
            return f.read().splitlines()

    def bar(self):
        done = subprocess.run(["/usr/bin/python3", BAR_READER], env=self.session.env, capture_output=True, text=True,
                              timeout=20)
        if done.returncode != 0:
            raise AssertionError("the bar could not be read: %s" % done.stderr[-2000:])
        return done.stdout.strip()
