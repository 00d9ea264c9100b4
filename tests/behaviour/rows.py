"""The player-facing behaviour of the client, written once for both engines.

Each row is a page, what the player or the page does there, and the outcome the player
gets. A row is a list of steps, each an action and the outcome checked after it; the
runner (run.py) plays every row on each engine through that engine's driver (driver.py).

A row that only some engines can run names them in `only` and says why in `why`. A row
where the engines must differ (or still do) gives the other outcome in `differs`, keyed by
engine, with the reason in `why` and, while one engine is expected to change, which one in
`changes`.

Actions: ("look",) (nothing: the row reads the start), ("press", key), ("side button", 1 | 2), ("window", "restore" | "maximize" |
"minimize"), ("navigate", uri, by), ("frame navigate", uri, by), ("open", uri, how),
("frame open", uri, how), ("flood", count) (that many new windows in one click), ("page fullscreen", on),
("download", [(name, letter), ...]) (the page downloads those files at once).

Outcomes (every key is checked; see checks.py):
  shows      the address the window shows         loads     top documents loaded, in order
  opened     what the desktop was handed          page gets the key or button the page got
  window     "fullscreen" | "maximized" | "restored" | "minimized"
  placement  N: the window where it was as step N began
  size       the client area's [width, height]    windows   how many top-level windows
  zoom       "in" | "out" | "normal"               frame     the address the frame shows
  page fullscreen  whether the page is in its own fullscreen
  title      the window's title                   engine acted  what the engine did itself
  asked      other hosts the window asked for anything, sorted
  page title the page's document.title             browser umask  the umask the browser started under
  saved      names of the files the Downloads folder got, sorted
  saved letters  what those files hold (each download's letter), sorted
"""

from dataclasses import dataclass, field

from driver import GAME, LEVEL, OTHER


@dataclass
class Row:
    area: str
    name: str
    page: str
    steps: list
    situation: dict = field(default_factory=dict)
    only: tuple = ()
    why: str = ""
    differs: dict = field(default_factory=dict)
    changes: str = ""
    wayland: bool = False  # also in the Wayland subset

    def runs_on(self, engine):
        family = "x11" if engine == "wayland" else engine
        return (not self.only or family in self.only) and (engine != "wayland" or self.wayland)

    def steps_for(self, engine):
        family = "x11" if engine == "wayland" else engine
        other = self.differs.get(family)
        if other is None:
            return self.steps
        return [(action, dict(outcome, **changed)) for (action, outcome), changed in zip(self.steps, other)]


def one(area, name, page, action, outcome, **rest):
    return Row(area, name, page, [(action, outcome)], **rest)


STAYS = {"loads": [], "windows": 1}


def key_rows():
    rows = []
    for key in ("F5", "Ctrl+R"):
        rows.append(one("keys", "%s reloads the page" % key, LEVEL, ("press", key),
                        {"loads": [LEVEL], "shows": LEVEL, "windows": 1}, wayland=key == "F5"))
    zoom_keys = [("Ctrl+Plus", "in", ()), ("Ctrl+Minus", "out", ()), ("Ctrl+Equal", "in", ()),
                 ("Ctrl+KeypadPlus", "in", ()), ("Ctrl+KeypadMinus", "out", ()),
                 ("Ctrl+WheelUp", "in", ("x11",)), ("Ctrl+WheelDown", "out", ("x11",))]
    for key, way, only in zoom_keys:
        rows.append(Row("zoom", "%s zooms %s and Ctrl+0 brings the page back" % (key, way), LEVEL,
                        [(("press", key), dict(STAYS, zoom=way)), (("press", "Ctrl+0"), dict(STAYS, zoom="normal"))],
                        only=only, why="the window probe has no mouse wheel yet" if only else ""))
    # Keys a browser would act on (back, forward, print, find, caret browsing, save, source,
    # developer tools): the game keeps its page, and the page still gets the key.
    for key in ("Alt+Left", "Alt+Right", "Backspace", "BrowserBack", "BrowserForward", "Ctrl+P", "Ctrl+F", "F3",
                "F7", "Ctrl+S", "Ctrl+U", "F12", "Ctrl+Shift+I", "Ctrl+Shift+J", "Ctrl+Shift+C", "Ctrl+Shift+D"):
        rows.append(one("keys", "%s does nothing but reach the page" % key, LEVEL, ("press", key),
                        dict(STAYS, shows=LEVEL, **{"page gets": key, "engine acted": []})))
    for button, name in ((1, "back"), (2, "forward")):
        rows.append(one("keys", "the mouse's %s button reaches the page as button %d and goes nowhere"
                        % (name, button + 2), LEVEL, ("side button", button),
                        dict(STAYS, shows=LEVEL, **{"page gets": "button %d" % (button + 2)})))
    return rows


def link_rows():
    rows = []
    # (what the page does, where the window then is, what goes to the default browser)
    top = [
        ("a script goes to another site", OTHER, "script", [OTHER], OTHER, []),
        ("a sign-in button's click handler sets location", OTHER, "clicked script", [OTHER], OTHER, []),
        ("a server redirects to another site", OTHER, "redirect", [OTHER], OTHER, []),
        ("the player submits a form to another site", OTHER, "form post", [OTHER], OTHER, []),
        ("a script goes to a local file", "file:///etc/hostname", "script", [], GAME, []),
        ("a clicked link within the game", LEVEL, "clicked link", [LEVEL], LEVEL, []),
        ("a clicked link to another site", OTHER, "clicked link", [], GAME, [OTHER]),
    ]
    for name, uri, by, loads, shows, opened in top:
        outcome = {"loads": loads, "shows": shows, "opened": opened, "windows": 1}
        if opened:
            outcome["asked"] = []
        rows.append(one("links", name, GAME, ("navigate", uri, by), outcome))
    rows.append(one("links", "a clicked link within the game with target _self", GAME,
                    ("navigate", LEVEL, "clicked link _self"), {"loads": [LEVEL], "shows": LEVEL, "opened": []}))
    # Round trips the site drives through another host come back to the game in the window.
    home = GAME + "?signed-in=%s"
    bounce = "https://other.example/bounce.html?to=" + home
    redirect = "https://other.example/__redirect?to=" + home
    for name, by, start in (("a script in the player's click", "clicked script", bounce % "script-click"),
                            ("the player's POST form", "form post", redirect % "form-post"),
                            ("a script", "script", bounce % "script"),
                            ("a server redirect", "script", redirect % "redirect")):
        back = start.split("to=", 1)[1]
        rows.append(one("links", "%s through another host comes back to the game" % name, GAME,
                        ("navigate", start, by), {"shows": back, "opened": [], "asked": ["other.example"]},
                        only=("x11",), why="the stand-in web view plays no other host's page or server, which "
                                           "send the window back here"))
    for target in ("_self", "_top"):
        uri = "https://other.example/?clicked=" + target
        rows.append(one("links", "a clicked link to another site with target %s" % target, GAME,
                        ("navigate", uri, "clicked link " + target),
                        {"loads": [], "shows": GAME, "opened": [uri], "asked": [], "windows": 1}))
    return rows


def popup_rows():
    rows = []
    # (address, how the page asks, what reaches the default browser)
    cases = [
        ("https://example.org/", "clicked link", ["https://example.org/"]),
        ("https://example.org/news?from=game&lang=en", "clicked window.open",
         ["https://example.org/news?from=game&lang=en"]),
        ("http://example.org/plain-http", "clicked script link", ["http://example.org/plain-http"]),
        ("HTTPS://Example.ORG/Mixed%20Case", "clicked link", ["https://example.org/Mixed%20Case"]),
        ("https://example.org/", "script", []),
        ("javascript:document.title='ran'", "clicked link", []),
        ("javascript:document.title='ran'", "clicked window.open", []),
        ("file:///etc/hostname", "clicked window.open", []),
        ("data:text/html,<p>new window</p>", "clicked link", []),
        ("about:blank", "clicked window.open", []),
        ("mailto:someone@example.org", "clicked link", []),
        ("mailto:someone@example.org", "clicked window.open", []),
        ("some-app://join/ROOM", "clicked window.open", []),
    ]
    for uri, how, opened in cases:
        rows.append(one("popups", "a new window for %s, asked by %s" % (uri, how), GAME, ("open", uri, how),
                        {"opened": opened, "loads": [], "shows": GAME, "windows": 1}))
    for how, opened in (("clicked window.open", ["https://example.org/from-frame"]), ("script", [])):
        rows.append(one("popups", "a frame's new window, asked by %s" % how, GAME,
                        ("frame open", "https://example.org/from-frame", how),
                        {"opened": opened, "loads": [], "shows": GAME, "windows": 1}))
    rows.append(one("popups", "a javascript: new window runs no script in the game", GAME,
                    ("open", "javascript:document.title='ran'", "clicked window.open"),
                    {"opened": [], "page title": "Stand-in game"}, only=("x11",),
                    why="the stand-in web view runs no page script, so it has no title a script could change"))
    rows.append(one("popups", "the default browser starts under the player's umask, not the profile's", GAME,
                    ("open", "https://example.org/umask", "clicked link"),
                    {"opened": ["https://example.org/umask"], "browser umask": "22"}, only=("x11",),
                    why="a process's umask is POSIX's; Windows has none"))
    flood = ["https://flood.example/%d" % n for n in range(40)]
    rows.append(one("popups", "a flood of 40 clicked new windows opens one browser window", GAME, ("flood", 40),
                    {"opened": flood[:1], "loads": [], "shows": GAME, "windows": 1}))
    return rows


def scheme_rows():
    rows = []
    schemes = ["mailto:someone@example.org", "some-app://join/ROOM", "ms-settings:privacy", "search-ms:query=x",
               "MS-SETTINGS:windowsupdate"]
    for uri in schemes:
        for by in ("script", "clicked script", "redirect", "replace", "form", "meta refresh"):
            rows.append(one("schemes", "%s to %s" % (by, uri), GAME, ("navigate", uri, by),
                            {"loads": [], "shows": GAME, "opened": [], "windows": 1}))
        for by in ("script", "redirect", "clicked script"):
            rows.append(one("schemes", "a frame's %s to %s" % (by, uri), GAME, ("frame navigate", uri, by),
                            {"loads": [], "shows": GAME, "opened": [], "frame": "unchanged", "windows": 1}))
    return rows


def fullscreen_rows():
    rows = []
    for start in ("maximized", "restored"):
        for key in ("F11", "Alt+Enter"):
            steps = [] if start == "maximized" else [(("window", "restore"), {"window": "restored"})]
            steps += [(("press", key), {"window": "fullscreen"}),
                      (("press", key), dict({"window": start, "placement": len(steps) + 1},
                                            **({"size": [1280, 800]} if start == "restored" else {})))]
            rows.append(Row("fullscreen", "%s from %s and back" % (key, start), GAME, steps, wayland=True))
    for key in ("Escape", "F11", "Alt+Enter"):
        rows.append(Row("fullscreen", "the page's fullscreen, left by %s" % key, GAME, [
            (("page fullscreen", True), {"window": "fullscreen", "page fullscreen": True}),
            (("press", key), {"window": "maximized", "page fullscreen": False, "placement": 1}),
        ]))
    rows.append(Row("fullscreen", "the page leaves its fullscreen by itself", GAME, [
        (("page fullscreen", True), {"window": "fullscreen", "page fullscreen": True}),
        (("page fullscreen", False), {"window": "maximized", "page fullscreen": False, "placement": 1}),
    ]))
    rows.append(Row("fullscreen", "in F11's fullscreen the page's own comes and goes and the window stays", GAME, [
        (("press", "F11"), {"window": "fullscreen"}),
        (("page fullscreen", True), {"window": "fullscreen", "page fullscreen": True}),
        (("page fullscreen", False), {"window": "fullscreen", "page fullscreen": False}),
        (("press", "F11"), {"window": "maximized", "placement": 1}),
    ]))
    rows.append(one("fullscreen", "otherwise Escape is the page's", GAME, ("press", "Escape"),
                    dict(STAYS, window="maximized", **{"page gets": "Escape", "engine acted": []})))
    return rows


def window_rows():
    return [
        one("window", "the game opens in one maximized window named Quillabront", GAME, ("look",),
            {"title": "Quillabront", "window": "maximized", "windows": 1, "shows": GAME}, wayland=True),
        one("window", "restored, the client area is 1280 x 800", GAME, ("window", "restore"),
            {"window": "restored", "size": [1280, 800], "windows": 1}),
        Row("window", "minimized and back, the game stays", GAME, [
            (("window", "minimize"), {"window": "minimized", "loads": []}),
            (("window", "maximize"), {"window": "maximized", "loads": [], "shows": GAME}),
        ]),
    ]


def download_rows():
    # Each row's files have names of their own: the rows of an area share one client and
    # one Downloads folder.
    stays = {"loads": [], "windows": 1}
    return [
        Row("downloads", "a download never goes over a file already there", GAME, [
            (("download", [("map.png", "A")]), dict(stays, saved=["map.png"], **{"saved letters": ["A"]})),
            (("download", [("map.png", "B")]), dict(stays, saved=["map (2).png"], **{"saved letters": ["B"]})),
        ]),
        one("downloads", "two downloads of one name at once get two files", GAME,
            ("download", [("level.dat", "A"), ("level.dat", "B")]),
            dict(stays, saved=["level (2).dat", "level.dat"], **{"saved letters": ["A", "B"]})),
        one("downloads", "Save.dat and save.dat at once never share a file", GAME,
            ("download", [("Save.dat", "A"), ("save.dat", "B")]),
            dict(stays, saved=["Save.dat", "save (2).dat"], **{"saved letters": ["A", "B"]}),
            differs={"x11": [{"saved": ["Save.dat", "save.dat"]}]},
            why="Windows' folders take Save.dat and save.dat for one name; Linux's tell them apart"),
    ]


ROWS = key_rows() + link_rows() + popup_rows() + scheme_rows() + fullscreen_rows() + window_rows() + download_rows()

# The areas in the order they run, for the runner and CTest (one test each).
AREAS = sorted({row.area for row in ROWS})
