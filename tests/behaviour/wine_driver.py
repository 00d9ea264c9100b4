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
from urllib.parse import urlencode, urlsplit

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
# A Downloads folder on a share that is offline: the known folder cannot be made.
UNREACHABLE_DOWNLOADS = r"\\offline-share.invalid\downloads"
FRAME = GAME + "plain-frame.html"
OTHER_FRAME = "https://other.example:8443/frame.html"


def support_log_path():
    found = [os.path.join(f, "support.log") for f in harness.data_folders()
             if os.path.exists(os.path.join(f, "support.log"))]
    return found[0] if found else None


class WineDriver(Driver):
    engine = "wine"

    def __init__(self, test):
        self.test = test
        self.client = None
        self.last_click = 0.0
        self.opened_seen = 0  # hand-overs to the desktop seen since the mark
        self.calls = 0
        self.frame_name = FRAME_NAME
        self.hung_at = None  # the log position a hang began at
        self.folder_unusable = False

    # -- the client
    def start(self, situation):
        answers = situation.get("answers")
        if answers == "none":
            harness.forget_profile_files("permission-answers.json")
        elif answers:
            # Kept by an earlier run: the file in the data folder of each Wine user.
            for local in glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local")):
                folder = os.path.join(local, "com.quillabront.desktop")
                os.makedirs(folder, exist_ok=True)
                with open(os.path.join(folder, "permission-answers.json"), "w", encoding="utf-8") as f:
                    json.dump(answers, f)
        switches = {name: value for name, value in situation.items()
                    if name not in ("compositing", "answers", "row", "downloads folder")}
        self.folder_unusable = situation.get("downloads folder") == "unusable"
        if self.folder_unusable:
            self._set_downloads_folder(UNREACHABLE_DOWNLOADS)
        if switches.get("offline"):
            switches["offline"] = 1  # the stand-in's network is down from the start
        self.client, self.hwnd = self.test.start_shown(**switches)
        self.pid = self.client.pid()
        self.mark()

    def stop(self):
        if self.client:
            self.test.stop_now(self.client)
            self.client = None
        if getattr(self, "folder_set", False):
            subprocess.run([os.environ["WINE"], "reg", "delete", SHELL_FOLDERS, "/v", DOWNLOADS_VALUE, "/f"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
            self.folder_set = False
        if getattr(self, "downloads", None):
            shutil.rmtree(os.path.dirname(self.downloads), ignore_errors=True)
            self.downloads = None

    def _set_downloads_folder(self, path):
        subprocess.run([os.environ["WINE"], "reg", "add", SHELL_FOLDERS, "/v", DOWNLOADS_VALUE, "/t",
                        "REG_EXPAND_SZ", "/d", path, "/f"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        self.folder_set = True

    def _downloads_folder(self):
        # One of this run's own, not the machine's, named as the player's is; the client and
        # the stand-in read the known folder at each download.
        if self.folder_unusable:
            return None
        if not getattr(self, "downloads", None):
            self.downloads = os.path.join(tempfile.mkdtemp(prefix="quillabront-behaviour-"), "Downloads")
            os.makedirs(self.downloads)
            self._set_downloads_folder(harness.wine_path(self.downloads))
        return self.downloads

    def _downloaded(self):
        folder = getattr(self, "downloads", None)
        return set(os.listdir(folder)) if folder and os.path.isdir(folder) else set()

    def go_to(self, uri):
        if self.client_page() != "game":  # the client's own page, offline
            return
        if self.shows() == uri:
            return
        after = self.client.last_n()
        self.test.probe.send(self.hwnd, op="navigate", uri=uri)
        self.client.wait_entry("document", lambda e: e["uri"] == uri, after=after)

    def mark(self):
        self.downloaded_at = self._downloaded()
        self.after = self.client.last_n()
        self.opened_seen = 0
        path = support_log_path()
        self.log_at = os.path.getsize(path) if path else 0

    def settle(self):
        if self.client_page() == "game" and not self.hung:
            self.test.settle(self.client, self.hwnd)
        else:
            # The client's own pages take no message as the game's; a hung page answers none.
            time.sleep(1.5)

    def _new(self, what=None):
        return [e for e in self.client.log() if e["n"] > self.after and (what is None or e["what"] == what)]

    # -- what the player does
    def press(self, key):
        if key in ("F11", "Alt+Enter"):
            # The page start-up script's keys: it sends the call, and the host answers null.
            self.test.toggle(self.client, self.hwnd, key)
            return
        if "Wheel" not in key:
            self.test.press(self.hwnd, key)
            return
        # The mouse's wheel through Windows' own input (SendInput), to the window with the focus.
        self.test.probe.ask(op="foreground", hwnd=self.hwnd)
        harness.wait_until(lambda: self.test.probe.state(self.hwnd)["view"]["focused"], "the web view to have the focus")
        modifiers, _, turn = key.rpartition("+")
        self.test.assertTrue(self.test.probe.ask(op="wheel", hwnd=self.hwnd, steps=1 if turn == "WheelUp" else -1,
                                                 ctrl="Ctrl" in modifiers.split("+"))["ok"])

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

    def ask_permission(self, who, kind="notifications"):
        after = self.client.last_n()
        self.test.probe.send(self.hwnd, op="permission", kind=kind, **({} if who == "page" else {"frame": FRAME_NAME}))
        # The engine's request, or the frame guard's answer in the frame itself.
        harness.wait_until(lambda: [e for e in self.client.log() if e["n"] > after and e["what"] in
                                    ("permission request", "permission answered")], "the page's call to be made")

    def _questions(self):
        return self.test.probe.dialogs(self.pid)

    def answer_question(self, reply):
        dialog = self._questions()[0]
        if reply in ("left button", "right button"):
            # The button at that end, whatever it says.
            reply = self.question_buttons()[0 if reply == "left button" else -1]
        if reply == "close":
            self.test.assertTrue(self.test.probe.ask(op="close", hwnd=dialog)["ok"])
        else:
            self.test.assertTrue(self.test.probe.ask(op="click", hwnd=dialog, text=reply)["ok"])

    def add_frame(self, other_site=False, allow=""):
        # A frame of the game's own site: by the Permissions Policy's default allowlist
        # ('self') it may ask for the microphone with or without allow="microphone", and the
        # engine raises its request either way (ICoreWebView2Frame3::PermissionRequested),
        # so the stand-in's frame has no attribute to model.
        self.frame_name, source = ("other", OTHER_FRAME) if other_site else (FRAME_NAME, FRAME)
        after = self.client.last_n()
        self.test.probe.send(self.hwnd, op="frame", name=self.frame_name, source=source)
        self.client.wait_entry("frame.add_WebMessageReceived", lambda e: e["frame"] == self.frame_name, after=after)
        self.frame_start = source

    def call(self, where, command, args):
        self.calls += 1
        message = {"id": self.calls, "cmd": command, "args": args}
        if where == "page":
            answers = self.test.call(self.client, self.hwnd, GAME, message)
        else:
            answers = self.test.call(self.client, self.hwnd, self.frame_start, message, frame=self.frame_name)
        to = ("top", None) if where == "page" else ("frame", self.frame_name)
        if len(answers) != 1 or answers[0]["id"] != self.calls or (answers[0]["to"], answers[0]["frame"]) != to:
            return answers  # anything but one answer, to the caller alone, is wrong
        answer = answers[0]
        return {"ok": answer["result"]} if answer["ok"] else {"error": answer["error"]}

    def frame_navigate(self, uri, by):
        # FrameNavigationStarting has the same facts; the stand-in's frame tells the user's.
        self.test.probe.send(self.hwnd, op="navigate", uri=uri, frame=self.frame_name, user=by == "clicked script")

    def _past_the_link_throttle(self):
        # A player's separate clicks: the client hands the browser one address a second
        # (the flood row plays clicks closer together); counted from the last click sent or
        # the last hand-over seen (opened), whichever came later.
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
        self.test.probe.send(self.hwnd, op="new_window", uri=uri, user=how != "script", frame=self.frame_name)

    def flood(self, count):
        self._past_the_link_throttle()
        for number in range(count):
            self.test.probe.send(self.hwnd, op="new_window", uri="https://flood.example/%d" % number, user=True)
        harness.wait_until(lambda: len(self._new("window.open returned")) == count, "every request to be answered")

    def crash(self):
        self.test.probe.send(self.hwnd, op="process_failed", kind="renderer")

    def hang(self):
        # The stand-in's renderer stops answering; WebView2 reports it through ProcessFailed
        # (unresponsive) while input waits (ICoreWebView2ProcessFailedEventArgs).
        after = self.client.last_n()
        self.test.probe.send(self.hwnd, op="page_hangs", report_every_ms=1000)
        self.client.wait_entry("page hangs", after=after)
        self.hung_at = after

    @property
    def hung(self):
        # Until a document commits after the hang.
        at = self.hung_at
        return at is not None and not [e for e in self.client.entries("document") if e["n"] > at]

    def start_timer(self, every_ms):
        after = self.client.last_n()
        self.test.probe.send(self.hwnd, op="page_timer", every_ms=every_ms)
        self.client.wait_entry("timer tick", after=after)

    def minimize_for(self, seconds):
        time.sleep(2)
        self.test.probe.ask(op="show", hwnd=self.hwnd, how="minimize")
        harness.wait_until(lambda: self.test.probe.state(self.hwnd)["minimized"], "the window to be minimized")
        time.sleep(seconds + 1)
        self.test.probe.ask(op="show", hwnd=self.hwnd, how="maximize")

    def context_menu(self, target):
        # The stand-in's ContextMenuRequested, with the target's kind and its engine items.
        kinds = {"empty page space": "page", "a text field": "editable", "selected words": "selection",
                 "a link": "link", "an image": "image", "a video": "video"}
        after = self.client.last_n()
        self.test.probe.send(self.hwnd, op="context_menu", target=kinds[target])
        return self.client.wait_entry("context menu", after=after)["shown"]

    def site_answers(self):
        self.test.probe.send(self.hwnd, op="offline", on=False)

    def wait(self, seconds):
        time.sleep(seconds)

    def second_start(self):
        second = self.test.start()
        status, lines = second.wait_exit()
        made = [e["what"] for e in second.log() if e["what"].startswith("CreateCoreWebView2")]
        if (status, lines, made) != (0, [], []):
            return "status %s, stderr %s, made %s" % (status, lines, made)
        try:
            harness.wait_until(lambda: (lambda s: not s["minimized"] and s["foreground"])(
                self.test.probe.state(self.hwnd)), "the first window to come forward")
        except AssertionError:
            return "the first window stayed behind"
        return "handed over" if self.test.probe.client_windows() == [self.hwnd] else "another window"

    def page_back(self, by):
        # What the client's own document script posts before the page's step in history.
        after = self.client.last_n()
        self.test.probe.send(self.hwnd, op="message", source=self.shows(), json=json.dumps({"history": "back"}))
        self.client.wait_entry("page message", after=after)
        self.test.probe.send(self.hwnd, op="page_history", delta=-1, user=by == "clicked script")

    def page_fullscreen(self, on):
        self.test.probe.send(self.hwnd, op="page_fullscreen", on=on)

    def download(self, files):
        # Held in flight by the stand-in until every one has been named, then written. The
        # addresses are the X11 driver's (the stand-in fetches nothing), so the log reads alike.
        self._downloads_folder()
        for name, letter in files:
            self.test.probe.send(self.hwnd, op="download", uri=GAME + "__slow?" + urlencode({"name": name, "fill": letter}),
                                 name=name, content=letter * 64, hold=True)
        harness.wait_until(lambda: len(self._new("download held")) + len(self._new("download cancelled")) == len(files),
                           "every download to be named")
        self.test.probe.send(self.hwnd, op="finish_downloads")

    def download_cut_short(self, name):
        self._downloads_folder()
        self.test.probe.send(self.hwnd, op="download", uri=GAME + "__cut_short?" + urlencode({"name": name}), name=name,
                             content="x" * 64, network_fails=True)
        harness.wait_until(lambda: self._new("download interrupted") or self._new("download cancelled"),
                           "the download to end")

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
        # The client's own pages are strings, not documents loaded from anywhere: they are
        # read as client_page().
        return [e["uri"] for e in self._new("document") if not e["uri"].startswith("data:")]

    def opened(self):
        opened = []
        for e in self._new():
            if e["what"] == harness.SHELL_EXECUTE:
                # The page's script never waits for the browser to start.
                opened.append(e["file"] + (" (in the page's event handler)" if e.get("in_event_handler") else ""))
            elif e["what"] == "external program launched":
                opened.append("external program for " + e["uri"])
        if len(opened) > self.opened_seen:
            # The client's throttle counts from its own hand-over, which on a busy machine
            # comes well after the click was sent: the next click waits from here.
            self.opened_seen = len(opened)
            self.last_click = time.monotonic()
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
                 if e["what"] in ("frame", "frame document") and e.get("frame") == self.frame_name]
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

    def sound_without_a_click(self):
        # WebView2's way: the browser's autoplay policy, given at the environment's creation.
        created = self.client.entries("CreateCoreWebView2EnvironmentWithOptions")[-1]
        return "--autoplay-policy=no-user-gesture-required" in created["browser_arguments"].split()

    def ticks_while_hidden(self):
        return [e["at_ms"] for e in self._new("timer tick") if e["hidden"]]

    def page_visible(self):
        told = self.client.entries("put_IsVisible")
        return told[-1]["visible"] if told else True

    def client_page(self):
        documents = self.client.entries("document")
        if documents and not documents[-1]["uri"].startswith("data:"):
            return "game"
        # The client's own pages are strings it hands the web view (NavigateToString).
        shown = [e for e in self.client.entries("NavigateToString") if not documents or e["n"] < documents[-1]["n"]]
        html = shown[-1]["html"] if shown else ""
        if "Retry" in html:
            return "offline"
        return "gave up" if "Reload" in html else "a page of its own"

    def whole_log(self):
        with open(support_log_path(), encoding="utf-8") as f:
            return f.read().splitlines()

    def past_cache(self):
        return any(e["past_cache"] for e in self._new("document"))

    def bar(self):
        controls = self.test.probe.ask(op="texts", hwnd=self.hwnd)["controls"]
        return " | ".join(c["text"] for c in controls
                          if c["visible"] and c["text"] and c["class"].lower() in ("static", "button"))

    def questions(self):
        return len(self._questions())

    def page_has(self):
        answered = self._new("permission answered")
        if not answered:
            return "waiting"
        return {"allow": "granted", "deny": "denied"}.get(answered[-1]["state"], answered[-1]["state"])

    def page_reads(self, query=False):
        after = self.client.last_n()
        self.test.probe.send(self.hwnd, op="read_permission", kind="notifications", query=query)
        return self.client.wait_entry("permission read", after=after)["state"]

    def page_queries(self):
        return self.page_reads(query=True)

    def question_buttons(self):
        controls = [c for c in self.test.probe.ask(op="texts", hwnd=self._questions()[0])["controls"]
                    if c["class"] == "Button" and c["visible"] and c["text"]]
        return [c["text"].replace("&", "") for c in sorted(controls, key=lambda c: (c["top"], c["left"]))]

    def log(self):
        path = support_log_path()
        if not path:
            return []
        with open(path, encoding="utf-8") as f:
            f.seek(self.log_at)
            return f.read().splitlines()
