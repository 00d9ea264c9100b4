"""The behaviour driver for the Windows executable under Wine (tests/windows/harness.py):
the stand-in web view plays the page through its command channel (navigations, new
windows, frames, the page's fullscreen), keys go through Windows' own input (SendInput),
and everything is read from the stand-in's log and the window probe."""

import glob
import json
import os
import shutil
import subprocess
import tempfile
import time
from urllib.parse import urlsplit

import harness
from driver import GAME, Driver

# Actions a page takes that WebView2 reports alike: NavigationStarting tells only whether
# the player started the navigation and whether it is a redirect
# (ICoreWebView2NavigationStartingEventArgs: IsUserInitiated, IsRedirected).
NAVIGATION = {
    "script": {}, "replace": {}, "form": {}, "meta refresh": {},
    "clicked script": {"user": True}, "form post": {"user": True},
    "redirect": {"redirected": True},
}
FRAME_NAME = "game"
# FOLDERID_Downloads, as "User Shell Folders" names it: the player's Downloads folder.
DOWNLOADS_VALUE = "{374DE290-123F-4565-9164-39C4925E467B}"
SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"
FRAME = GAME + "plain-frame.html"


def support_log_path():
    found = glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local",
                                   "com.quillabront.desktop", "support.log"))
    return found[0] if found else None


class WineDriver(Driver):
    engine = "wine"

    def __init__(self, test):
        self.test = test
        self.client = None
        self.last_click = 0.0

    # -- the client
    def start(self, situation):
        switches = {name: value for name, value in situation.items() if name != "compositing"}
        self.client, self.hwnd = self.test.start_shown(**switches)
        self.pid = self.client.pid()
        self.mark()

    def stop(self):
        if self.client:
            self.test.stop_now(self.client)
            self.client = None
        if getattr(self, "downloads", None):
            subprocess.run([os.environ["WINE"], "reg", "delete", SHELL_FOLDERS, "/v", DOWNLOADS_VALUE, "/f"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            shutil.rmtree(self.downloads, ignore_errors=True)
            self.downloads = None

    def _downloads_folder(self):
        # One of this run's own, not the machine's; the client and the stand-in read the
        # known folder at each download.
        if not getattr(self, "downloads", None):
            self.downloads = tempfile.mkdtemp(prefix="quillabront-behaviour-downloads-")
            subprocess.run([os.environ["WINE"], "reg", "add", SHELL_FOLDERS, "/v", DOWNLOADS_VALUE, "/t",
                            "REG_EXPAND_SZ", "/d", harness.wine_path(self.downloads), "/f"], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        return self.downloads

    def _downloaded(self):
        folder = getattr(self, "downloads", None)
        return set(os.listdir(folder)) if folder and os.path.isdir(folder) else set()

    def go_to(self, uri):
        if self.shows() == uri:
            return
        after = self.client.last_n()
        self.test.probe.send(self.hwnd, op="navigate", uri=uri)
        self.client.wait_entry("document", lambda e: e["uri"] == uri, after=after)

    def mark(self):
        self.downloaded_at = self._downloaded()
        self.after = self.client.last_n()
        path = support_log_path()
        self.log_at = os.path.getsize(path) if path else 0

    def settle(self):
        self.test.settle(self.client, self.hwnd)

    def _new(self, what=None):
        return [e for e in self.client.log() if e["n"] > self.after and (what is None or e["what"] == what)]

    # -- what the player does
    def press(self, key):
        self.test.press(self.hwnd, key)

    def side_button(self, button):
        self.test.probe.ask(op="foreground", hwnd=self.hwnd)
        self.test.assertTrue(self.test.probe.ask(op="side_button", hwnd=self.hwnd, button=button)["ok"])

    def set_window(self, how):
        self.test.probe.ask(op="show", hwnd=self.hwnd, how=how)

    # -- what the page does
    def navigate(self, uri, by):
        if by.startswith("clicked link"):
            self._past_the_link_throttle()
            # What the client's own document script posts when the player clicks a link.
            after = self.client.last_n()
            self.test.probe.send(self.hwnd, op="message", source=self.shows(), json=json.dumps({"link": uri}))
            self.client.wait_entry("page message", after=after)
            self.test.probe.send(self.hwnd, op="navigate", uri=uri, user=True)
        else:
            self.test.probe.send(self.hwnd, op="navigate", uri=uri, **NAVIGATION[by])

    def add_frame(self):
        after = self.client.last_n()
        self.test.probe.send(self.hwnd, op="frame", name=FRAME_NAME, source=FRAME)
        self.client.wait_entry("frame", after=after)
        self.frame_start = FRAME

    def frame_navigate(self, uri, by):
        # FrameNavigationStarting has the same facts; the stand-in's frame tells the user's.
        self.test.probe.send(self.hwnd, op="navigate", uri=uri, frame=FRAME_NAME, user=by == "clicked script")

    def _past_the_link_throttle(self):
        # A player's separate clicks: the client hands the browser one address a second
        # (the flood row plays clicks closer together).
        time.sleep(max(0.0, 1.2 - (time.monotonic() - self.last_click)))
        self.last_click = time.monotonic()

    def open_window(self, uri, how):
        # NewWindowRequested tells only whether the player asked (IsUserInitiated): a clicked
        # link, window.open in a click and a script's click on a link are alike there.
        self._past_the_link_throttle()
        self.test.probe.send(self.hwnd, op="new_window", uri=uri, user=how != "script")
        self.client.wait_entry("window.open returned", after=self.after)

    def frame_open_window(self, uri, how):
        self._past_the_link_throttle()
        self.test.probe.send(self.hwnd, op="new_window", uri=uri, user=how != "script", frame=FRAME_NAME)

    def flood(self, count):
        self._past_the_link_throttle()
        for number in range(count):
            self.test.probe.send(self.hwnd, op="new_window", uri="https://flood.example/%d" % number, user=True)
        harness.wait_until(lambda: len(self._new("window.open returned")) == count, "every request to be answered")

    def page_fullscreen(self, on):
        self.test.probe.send(self.hwnd, op="page_fullscreen", on=on)

    def download(self, files):
        # Held in flight by the stand-in until every one has been named, then written.
        self._downloads_folder()
        for number, (name, letter) in enumerate(files):
            self.test.probe.send(self.hwnd, op="download", uri=GAME + "files/%d-%d" % (self.after, number),
                                 name=name, content=letter * 64, hold=True)
        harness.wait_until(lambda: len(self._new("download held")) + len(self._new("download cancelled")) == len(files),
                           "every download to be named")
        self.test.probe.send(self.hwnd, op="finish_downloads")

    def saved(self):
        found = {}
        for name in sorted(self._downloaded() - self.downloaded_at):
            with open(os.path.join(self.downloads, name), encoding="utf-8") as f:
                data = f.read()
            if len(data) == 64 and len(set(data)) == 1:
                found[name] = data[0]
        return found

    # -- readings
    def shows(self):
        documents = self.client.entries("document")
        return documents[-1]["uri"] if documents else None

    def loads(self):
        return [e["uri"] for e in self._new("document")]

    def opened(self):
        opened = []
        for e in self._new():
            if e["what"] == harness.SHELL_EXECUTE:
                # The page's script never waits for the browser to start.
                opened.append(e["file"] + (" (in the page's event handler)" if e.get("in_event_handler") else ""))
            elif e["what"] == "external program launched":
                opened.append("external program for " + e["uri"])
        return opened

    def asked(self):
        cancelled = [e["uri"] for e in self._new("navigation cancelled")]
        asked = []
        for e in self._new("NavigationStarting"):
            if e["uri"] in cancelled:
                cancelled.remove(e["uri"])
            elif urlsplit(e["uri"]).hostname not in ("play.quillabront.com", None):
                asked.append(urlsplit(e["uri"]).hostname)
        return sorted(set(asked))

    def keys(self):
        return [("button " + e["name"]) if e["input"] == "mouse button" else e["name"] for e in self._new("page input")]

    def window(self):
        s = self.test.probe.state(self.hwnd)
        framed = s["style"] & (harness.WS_CAPTION | harness.WS_THICKFRAME) != 0
        return {"title": s["title"], "maximized": s["maximized"], "minimized": s["minimized"],
                "fullscreen": not framed and s["window_rect"] == s["monitor"] and not s["maximized"],
                "windows": len(self.test.probe.client_windows()),
                "rect": [s["window_rect"], s["style"], s["maximized"]], "size": s["client_size"]}

    def frame_shows(self):
        # The frame's first document is its source; each later one is logged as it commits.
        shown = [e.get("uri", e.get("source")) for e in self.client.log()
                 if e["what"] in ("frame", "frame document") and e.get("frame") == FRAME_NAME]
        return shown[-1] if shown else None

    def page_is_fullscreen(self):
        changes = self.client.entries("page fullscreen")
        return bool(changes) and changes[-1]["on"]

    def engine_acted(self):
        acted = [e["feature"] for e in self._new("browser feature")]
        acted += ["history step %d" % e["delta"] for e in self._new("browser history step")]
        acted += ["its own window for " + e["uri"] for e in self._new("window.open returned")
                  if e["engine_popup"] or not e["handled"]]
        return acted

    def zoom(self):
        factor, default = 1.0, 1.0
        for e in self.client.log():
            if e["what"] == "zoom":
                factor, default = e["factor"], e["default"]
            elif e["what"] in ("zoom reset", "put_ZoomFactor", "zoom after navigation"):
                factor = e["factor"]
        return factor / default

    def log(self):
        path = support_log_path()
        if not path:
            return []
        with open(path, encoding="utf-8") as f:
            f.seek(self.log_at)
            return f.read().splitlines()
