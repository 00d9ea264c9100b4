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
("call", "page" | "game frame" | "other frame", command, args) (a call through the bridge),
("crash",) (the page's process dies), ("hang",) (the page's script loops for ever, nobody touching
the window), ("wait", seconds), ("site answers",) (the unreachable game site comes up),
("second start",) (the player starts the client again), ("timer", ms) (the page starts a timer of that
period), ("minimize for", seconds) (the window minimized that long, then back),
("context menu", target) (the player right-clicks there), ("drop", "a file" | "a link", where) (the
player drags it from another program onto the window),
("page back", by) (the game's own Back button, history.back(), by "clicked script" or "script"),
("download", [(name, letter), ...]) (the page downloads those files at once), ("download cut short", name) (the
page downloads a file whose connection ends part-way).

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
  answer     the bridge's answer to the step's call: {"ok": result} or {"error": text}
  sound without a click  whether audio plays with no gesture yet
  plays      media types the engine plays ("probably")
  second start  "handed over": it ended with status 0, having made no window of its own, and
             the first window came to the front
  client page  "game", or the client's own "offline" or "gave up" page
  ticks while hidden  "every second" (at least once a second) or "at its own pace" (as often as
             its period, near enough), while minimized
  page visible  whether the page is visible (document.visibilityState; the web view shown)
  menu       "none" | "opens": whether a context menu opens   menu items  its items, in order
  page handled  "every right-click" when the page's own handler took each one
  page dropped  what the page's own drop handler got: "nothing", "a drop" (a file, whose data
             is the engine's matter) or the dropped link
  started as  how the support log's latest start line begins ("start client …")
  log lines  the support log's new lines, "<event> <text>", exactly and in order
  past cache whether a document loaded was fetched past the engine's cache
  questions  how many of the client's permission questions are open
  page has   what the asking document got: "granted" | "denied" | "waiting"
  page reads what the game's page reads in Notification.permission
  buttons    the open question's buttons, left to right
  page queries  what permissions.query({name: "notifications"}) resolves to in the game's page
  saved      names of the files the Downloads folder got, sorted
  saved letters  what those files hold (each download's letter), sorted
  log        support-log lines since the step began, each given by its start after the stamp
  bar        the words of the bar at the foot of the window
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
    # The row uses up what its client had (the reload budget, the site being away): it
    # starts a client of its own and hands none on.
    fresh: bool = False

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
    # The reload keys reach the page as well, as in a browser.
    for key in ("F5", "Ctrl+R", "Shift+F5"):
        rows.append(one("keys", "%s reloads the page" % key, LEVEL, ("press", key),
                        {"loads": [LEVEL], "shows": LEVEL, "windows": 1, "past cache": False, "page gets": key},
                        wayland=key == "F5"))
    # The fix for a game that looks broken after an update: its files fetched again.
    for key in ("Ctrl+F5", "Ctrl+Shift+R"):
        rows.append(one("keys", "%s reloads the page past the cache" % key, LEVEL, ("press", key),
                        {"loads": [LEVEL], "shows": LEVEL, "windows": 1, "past cache": True, "page gets": key}))
    # With Alt or the Windows key, F5 is not the client's reload, nor the engine's.
    for key in ("Alt+F5", "Win+F5", "Ctrl+Alt+R"):
        rows.append(one("keys", "%s does nothing but reach the page" % key, LEVEL, ("press", key),
                        dict(STAYS, shows=LEVEL, **{"page gets": key, "engine acted": []}),
                        **({"differs": {"x11": [{"page gets": "F5"}]},
                            "why": "WebKitGTK hands the page Super as a key of its own, and F5 without metaKey"}
                           if key == "Win+F5" else {})))
    zoom_keys = [("Ctrl+Plus", "in"), ("Ctrl+Minus", "out"), ("Ctrl+Equal", "in"), ("Ctrl+KeypadPlus", "in"),
                 ("Ctrl+KeypadMinus", "out"), ("Ctrl+WheelUp", "in"), ("Ctrl+WheelDown", "out")]
    for key, way in zoom_keys:
        rows.append(Row("zoom", "%s zooms %s and Ctrl+0 brings the page back" % (key, way), LEVEL,
                        [(("press", key), dict(STAYS, zoom=way)),
                         (("press", "Ctrl+0"), dict(STAYS, zoom="normal", **{"page gets": "Ctrl+0"}))]))
    # The zoom stays while the client runs: across the reloads, the hard one too, and the
    # game's pages; so does 100 % once Ctrl+0 brought it back.
    for key in ("Ctrl+Plus", "Ctrl+WheelUp"):
        reload = {"loads": [LEVEL], "shows": LEVEL, "windows": 1, "zoom": "in"}
        rows.append(Row("zoom", "a zoom by %s is kept across F5, Ctrl+F5 and a page of the game" % key, LEVEL, [
            (("press", key), dict(STAYS, zoom="in")),
            (("press", "F5"), reload),
            (("press", "Ctrl+F5"), dict(reload, **{"past cache": True})),
            (("navigate", GAME, "clicked link"), {"loads": [GAME], "shows": GAME, "windows": 1, "zoom": "in"}),
            (("press", "Ctrl+0"), dict(STAYS, zoom="normal")),
            (("press", "F5"), {"loads": [GAME], "shows": GAME, "windows": 1, "zoom": "normal"}),
        ]))
    # Keys a browser would act on (back, forward, print, find, caret browsing, save, source,
    # developer tools): the game keeps its page, and the page still gets the key.
    for key in ("Alt+Left", "Alt+Right", "Backspace", "BrowserBack", "BrowserForward", "Ctrl+P", "Ctrl+F", "F3",
                "F7", "Ctrl+S", "Ctrl+U", "F12", "Ctrl+Shift+I", "Ctrl+Shift+J", "Ctrl+Shift+C", "Ctrl+Shift+D"):
        rows.append(one("keys", "%s does nothing but reach the page" % key, LEVEL, ("press", key),
                        dict(STAYS, shows=LEVEL, **{"page gets": key, "engine acted": []})))
    # The game's own Back button goes back; the engine's ways back (the side buttons below,
    # the history keys above) go nowhere.
    for by in ("clicked script", "script"):
        rows.append(one("keys", "the game's own Back button (history.back(), %s) goes back" % by, LEVEL,
                        ("page back", by), {"loads": [GAME], "shows": GAME, "opened": [], "windows": 1}))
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
            rows.append(Row("fullscreen", "%s from %s and back" % (key, start), GAME, steps,
                            wayland=start == "maximized"))
    for key in ("Shift+F11", "Ctrl+Alt+Enter"):
        rows.append(Row("fullscreen", "%s flips the window too" % key, GAME, [
            (("press", key), {"window": "fullscreen"}),
            (("press", key), {"window": "maximized", "placement": 1})]))
    rows.append(one("fullscreen", "plain Enter is the page's", GAME, ("press", "Enter"),
                    dict(STAYS, window="maximized", **{"page gets": "Enter"})))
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


def bridge_rows():
    version = {"ok": "0.7.6"}
    refused = {"error": "Command plugin:app|version not allowed by ACL"}
    rows = [one("bridge", "the game asks the client's version", GAME, ("call", "page", "plugin:app|version", {}),
                {"answer": version})]
    for name in ("nope", "Toggle_fullscreen", "toggle_fullscreen ", "", "close"):
        rows.append(one("bridge", "the game calls %r, which is not a command" % name, GAME,
                        ("call", "page", name, {}), {"answer": {"error": "Command %s not found" % name}}))
    rows.append(Row("bridge", "toggle_fullscreen answers null and flips the window, whatever its arguments", GAME, [
        (("call", "page", "toggle_fullscreen", {"ignored": [1, 2]}), {"answer": {"ok": None}, "window": "fullscreen"}),
        (("call", "page", "toggle_fullscreen", {}), {"answer": {"ok": None}, "window": "maximized", "placement": 1}),
    ]))
    rows.append(one("bridge", "the game reads the window's title", GAME, ("call", "page", "plugin:window|title", {}),
                    {"answer": {"ok": "Quillabront"}}))
    rows.append(one("bridge", "the game may not change the window's title", GAME,
                    ("call", "page", "plugin:window|set_title", {"title": "Taken over"}),
                    {"answer": {"error": "Command plugin:window|set_title not allowed by ACL"}, "title": "Quillabront"}))
    rows.append(Row("bridge", "a frame of another site may flip the window with toggle_fullscreen", GAME, [
        (("call", "other frame", "toggle_fullscreen", {}), {"answer": {"ok": None}, "window": "fullscreen"}),
        (("call", "page", "toggle_fullscreen", {}), {"answer": {"ok": None}, "window": "maximized"}),
    ]))
    for command in ("plugin:app|version", "plugin:window|is_fullscreen", "plugin:window|title"):
        rows.append(one("bridge", "a frame of another site may not call %s" % command, GAME,
                        ("call", "other frame", command, {}),
                        {"answer": {"error": "Command %s not allowed by ACL" % command}}))
    rows.append(Row("bridge", "is_fullscreen follows the window", GAME, [
        (("call", "page", "plugin:window|is_fullscreen", {}), {"answer": {"ok": False}}),
        (("press", "F11"), {"window": "fullscreen"}),
        (("call", "page", "plugin:window|is_fullscreen", {}), {"answer": {"ok": True}}),
        (("press", "F11"), {"window": "maximized"}),
        (("call", "page", "plugin:window|is_fullscreen", {}), {"answer": {"ok": False}}),
    ]))
    rows.append(one("bridge", "a frame of another site may call the application's own commands", GAME,
                    ("call", "other frame", "nope", {}), {"answer": {"error": "Command nope not found"}}))
    rows.append(one("bridge", "a frame of the game site is judged as a frame", GAME,
                    ("call", "game frame", "plugin:app|version", {}), {"answer": refused},
                    differs={"x11": [{"answer": version}]},
                    why="WebKitGTK names a frame's own origin, so a frame of the game site is the game's; "
                        "WebView2 names a frame's address and hides its sandbox, so every frame is judged 'null'"))
    for row in rows:
        row.wayland = True
    return rows


def sound_rows():
    return [
        one("sound", "the game's audio runs without a click", GAME, ("look",), {"sound without a click": True}),
        one("sound", "the formats games ship their sound in are playable", GAME, ("look",),
            {"plays": ['audio/ogg; codecs="vorbis"', 'audio/ogg; codecs="opus"', 'audio/mpeg; codecs="mp3"',
                       'audio/mp4; codecs="mp4a.40.2"']},
            only=("x11",), why="the stand-in web view has no media stack; WebView2 ships these codecs itself"),
    ]


def crash_rows():
    crashed = "crash the page's process crashed: " + GAME
    reloaded = "reload automatic: " + GAME
    back = {"loads": [GAME], "shows": GAME, "windows": 1, "client page": "game", "log lines": [crashed, reloaded]}
    return [
        Row("crash", "the page's process dies: the game comes back in the same window, its bridge answering", GAME, [
            (("crash",), back),
            (("call", "page", "plugin:app|version", {}), {"answer": {"ok": "0.7.6"}}),
        ], fresh=True),
        Row("crash", "a page that keeps crashing ends on the gave-up page in the same window; F5 brings the game "
                     "back", GAME, [
            (("crash",), back), (("crash",), back), (("crash",), back),
            (("crash",), {"loads": [], "windows": 1, "title": "Quillabront", "client page": "gave up",
                          "log lines": [crashed, "gave-up crashed 4 times within a minute; showing the gave-up page: "
                                  + GAME]}),
            (("wait", 5), {"loads": [], "client page": "gave up", "log lines": []}),
            (("press", "F5"), {"loads": [GAME], "client page": "game", "windows": 1,
                               "log lines": ["reload by the player, from the gave-up page: " + GAME]}),
        ], fresh=True),
    ]


def hang_rows():
    hung = "hang the page did not answer for 10 s: " + GAME
    # A hung page's process is ended where the engine lets the client end it (WebKitGTK);
    # WebView2 gives the client no way to end a renderer, so the web view holding it goes.
    ended = "reload automatic, the page's process ended first: " + GAME
    dropped = "reload automatic, in a new web view: " + GAME
    why = "WebKitGTK lets the client end the page's process; WebView2 does not, so the client drops the web view"
    return [
        Row("hang", "a page that loops for ever, untouched, comes back by itself after the hang wait, once", GAME, [
            (("hang",), {"loads": [GAME], "shows": GAME, "windows": 1, "client page": "game", "log lines": [hung, ended]}),
            (("wait", 15), {"loads": [], "log lines": []}),
        ], fresh=True, differs={"wine": [{"log lines": [hung, dropped]}, {}]}, why=why),
        Row("hang", "a hung page the player presses a key in comes back by itself", GAME, [
            (("hang",), {}),
            (("press", "A"), {"loads": [GAME], "shows": GAME, "windows": 1, "log lines": [hung, ended]}),
        ], fresh=True, differs={"wine": [{}, {"log lines": [hung, dropped]}]}, why=why),
        Row("hang", "F5 on a hung page reloads it at once, without the hang wait", GAME, [
            (("hang",), {}),
            (("press", "F5"), {"loads": [GAME], "shows": GAME, "windows": 1,
                               "log lines": ["reload by the player, the page not answering: " + GAME]}),
        ], fresh=True),
    ]


def offline_rows():
    offline = {"offline": True}
    return [
        Row("offline", "the offline page stands in until the site answers, then the game loads by itself", GAME, [
            (("look",), {"client page": "offline", "windows": 1, "title": "Quillabront"}),
            (("site answers",), {"loads": [GAME], "client page": "game", "windows": 1}),
        ], situation=offline, fresh=True),
    ] + [
        Row("offline", "%s on the offline page flips the window, and the retries go on" % key, GAME, [
            (("press", key), {"window": "fullscreen", "client page": "offline"}),
            (("press", key), {"window": "maximized", "placement": 1, "client page": "offline"}),
            (("site answers",), {"loads": [GAME], "client page": "game", "windows": 1}),
        ], situation=offline, fresh=True) for key in ("F11", "Alt+Enter")
    ] + [
        Row("offline", "F5 on the offline page tries the site again, and the retries go on", GAME, [
            (("press", "F5"), {"client page": "offline", "windows": 1}),
            (("site answers",), {"loads": [GAME], "client page": "game", "windows": 1}),
        ], situation=offline, fresh=True),
    ]


def hidden_rows():
    return [
        Row("hidden", "a one-second timer keeps firing every second while the game is minimized", GAME, [
            (("timer", 1000), {}),
            (("minimize for", 20), {"ticks while hidden": "every second", "window": "maximized", "loads": []}),
        ]),
        Row("hidden", "a quarter-second timer keeps its own pace while the game is minimized", GAME, [
            (("timer", 250), {}),
            (("minimize for", 8), {"ticks while hidden": "at its own pace", "window": "maximized", "loads": []}),
        ]),
        Row("hidden", "minimized, the page is hidden; restored or maximized, it is shown again", GAME, [
            (("window", "minimize"), {"page visible": False, "window": "minimized"}),
            (("window", "restore"), {"page visible": True, "loads": []}),
            (("window", "minimize"), {"page visible": False, "window": "minimized"}),
            (("window", "maximize"), {"page visible": True, "window": "maximized", "loads": []}),
        ]),
    ]


def context_menu_rows():
    # The items themselves are read on Windows only: GTK's menu is a popover, whose items
    # only the accessibility bus would tell, and the X11 driver's reader there knows the
    # download bar alone.
    why = "the X11 driver does not read a GTK menu's items (its accessibility reader knows only the download bar)"
    cases = [
        ("empty page space", "none", None),
        ("a text field", "opens", ["emoji", "separator", "undo", "redo", "separator", "cut", "copy", "paste",
                                   "pasteAndMatchStyle", "selectAll"]),
        ("selected words", "opens", ["copy"]),
        ("a link", "opens", ["copyLinkLocation"]),
        ("an image", "opens", ["copyImage", "copyImageLocation"]),
        ("a video", "none", None),
    ]
    # Core's rule keeps Undo and Redo where the engine offers them; WebKitGTK's menu over a
    # text field has neither (Ctrl+Z undoes on both), so those two are WebView2's alone.
    undo = "; and only WebView2's menu over a text field offers Undo and Redo, which WebKitGTK's does not have"
    rows = []
    for target, menu, items in cases:
        differs = {"wine": [{"menu items": items}]} if items else {}
        rows.append(one("context_menu", "right-click on %s: %s" % (target, "no menu" if menu == "none" else
                                                                     "a menu of editing and copying items"),
                        GAME, ("context menu", target), dict(STAYS, menu=menu, shows=GAME),
                        differs=differs, why=(why + (undo if "undo" in items else "")) if items else ""))
    rows.append(one("context_menu", "a page's own contextmenu handler runs, and no menu opens", GAME,
                    ("context menu", "the page's own handler"), dict(STAYS, menu="none", **{"page handled": "every right-click"}),
                    only=("x11",), why="the stand-in web view runs no page script, so no handler of the page's "
                                       "can take the right-click"))
    return rows


def drop_rows():
    # The drop guard is a script of the page's on both engines (shell/pages/drop_guard.js),
    # and a drop comes from another program through the desktop's own drag and drop.
    why = "the stand-in web view runs no page script (the drop guard is one) and Wine's probe has no drag source"
    cases = [("a file", "the game's drop zone", "a drop"), ("a file", "empty page space", "nothing"),
             ("a link", "the game's drop zone", "https://other.example/dropped"),
             ("a link", "empty page space", "nothing")]
    return [one("drops", "%s dropped on %s: the game stays, and the page's handler gets %s" % (what, where, got),
                GAME, ("drop", what, where), dict(STAYS, shows=GAME, **{"page dropped": got}),
                only=("x11",), why=why)
            for what, where, got in cases]


def support_log_rows():
    started = "start client 0.7.6, engine "
    return [
        one("support_log", "the client's start writes one line naming the client and its engine", GAME, ("look",),
            {"started as": started},
            differs={"x11": [{"started as": started + "WebKitGTK 2."}], "wine": [{"started as": started + "WebView2 "}]},
            why="each line names its own engine and that engine's version"),
    ]


def single_instance_rows():
    return [
        Row("single_instance", "a second start hands over to the first, which comes forward", GAME, [
            (("window", "minimize"), {"window": "minimized"}),
            (("second start",), {"second start": "handed over", "window": "maximized", "windows": 1, "loads": []}),
            (("window", "minimize"), {"window": "minimized"}),
            (("second start",), {"second start": "handed over", "window": "maximized", "windows": 1, "loads": []}),
        ]),
    ]


def permission_rows():
    rows = []
    # Each row on a client of its own, with the answers file it names ("none": no answer
    # kept from an earlier one). The page asks for notifications unless the action names
    # another kind.
    unasked = {"page reads": "default", "page queries": "prompt"}
    for reply, got in (("Allow", "granted"), ("Don't allow", "denied")):
        rows.append(Row("permissions", "the game's page asks for notifications and %s is kept" % reply, GAME, [
            (("look",), unasked),
            (("ask permission", "page"), {"questions": 1, "page has": "waiting"}),
            (("answer question", reply), {"questions": 0, "page has": got, "page reads": got, "page queries": got}),
        ]))
    rows.append(Row("permissions", "a closed question refuses this time", GAME, [
        (("ask permission", "page"), {"questions": 1, "page has": "waiting"}),
        (("answer question", "close"), {"questions": 0, "page has": "denied"}),
    ]))
    rows.append(one("permissions", "a frame of the game site is refused without a question", GAME,
                    ("ask permission", "game frame"), {"questions": 0, "page has": "denied", "page reads": "default"}))
    rows.append(one("permissions", 'a frame given allow="microphone" is refused the microphone without a question',
                    GAME, ("ask permission", "microphone frame", "microphone"),
                    {"questions": 0, "page has": "denied", "page reads": "default"}))
    rows.append(one("permissions", "the question's buttons are Allow, then Don't allow", GAME,
                    ("ask permission", "page"), {"questions": 1, "buttons": ["Allow", "Don't allow"]},
                    only=("wine",), why="the X11 driver cannot read a GTK dialog's labels (no accessibility bus); "
                                        "the two rows below click by place on both engines"))
    # The order by where the buttons are: a click on the one at each end.
    for end, got in (("left", "granted"), ("right", "denied")):
        rows.append(Row("permissions", "the question's %s button answers %s" % (end, got), GAME, [
            (("ask permission", "page"), {"questions": 1, "page has": "waiting"}),
            (("answer question", end + " button"), {"questions": 0, "page has": got, "page reads": got}),
        ]))
    for number, row in enumerate(rows):
        row.situation = {"answers": "none", "row": number}
    # Answers kept from an earlier run: what the page reads at start, before it asks, and
    # the answer it then gets without a question.
    rows.append(Row("permissions", "notifications granted in an earlier run read granted at start and are not asked "
                    "again", GAME, [
                        (("look",), {"page reads": "granted", "page queries": "granted"}),
                        (("ask permission", "page"), {"questions": 0, "page has": "granted", "page reads": "granted"}),
                    ], situation={"answers": {"notifications": "granted"}}))
    rows.append(Row("permissions", "notifications refused in an earlier run read denied at start and are not asked "
                    "again", GAME, [
                        (("look",), {"page reads": "denied", "page queries": "denied"}),
                        (("ask permission", "page"), {"questions": 0, "page has": "denied", "page reads": "denied",
                                                      "page queries": "denied"}),
                    ], situation={"answers": {"notifications": "denied"}}))
    rows.append(one("permissions", "notifications allowed in an earlier run: a frame of the game site is still refused",
                    GAME, ("ask permission", "game frame"), {"questions": 0, "page has": "denied", "page reads": "granted"},
                    situation={"answers": {"notifications": "granted"}}))
    return rows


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
        # What became of the file, the support log and the bar's words, on both engines.
        Row("downloads", "a download that does not finish leaves no file, is logged with why, and frees its name",
            GAME, [
                (("download cut short", "chart.dat"),
                 dict(stays, saved=[], log=["download failed %s__cut_short: the network failed (" % GAME])),
                (("download", [("chart.dat", "A")]), dict(stays, saved=["chart.dat"], **{"saved letters": ["A"]})),
            ]),
        one("downloads", "the bar says a download did not finish, and why", GAME, ("download cut short", "atlas.dat"),
            dict(stays, bar="The download of atlas.dat did not finish: the network failed")),
        one("downloads", "a download whose Downloads folder cannot be used saves nothing and is logged with why",
            GAME, ("download", [("world.dat", "A")]),
            dict(stays, saved=[], log=["download refused %s__slow: no Downloads folder" % GAME]),
            situation={"downloads folder": "unusable"},
            differs={"x11": [{"log": ["download refused %s__slow: the folder " % GAME]}]},
            why="Windows gives no path for a known folder it cannot reach; Linux names the one user-dirs gives"),
        one("downloads", "the bar says why a download cannot be saved", GAME, ("download", [("world.dat", "A")]),
            dict(stays, bar="world.dat cannot be saved: the Downloads folder is not available"),
            situation={"downloads folder": "unusable"}),
        one("downloads", "the bar names a saved file and offers its folder", GAME, ("download", [("note.dat", "A")]),
            dict(stays, saved=["note.dat"], bar="Saved note.dat in Downloads | Open folder")),
    ]


ROWS = (key_rows() + link_rows() + popup_rows() + scheme_rows() + fullscreen_rows() + window_rows()
        + permission_rows() + bridge_rows() + sound_rows() + download_rows() + crash_rows() + hang_rows()
        + offline_rows() + hidden_rows() + context_menu_rows() + drop_rows() + support_log_rows()
        + single_instance_rows())

# The areas in the order they run, for the runner and CTest (one test each).
AREAS = sorted({row.area for row in ROWS})
