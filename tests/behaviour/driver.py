"""What a behaviour row may ask of an engine: one interface, which each engine's driver
carries out its own way (x11_driver.py: the real client under Xvfb or headless sway;
wine_driver.py: the Windows executable under Wine with the stand-in web view).

Every reading is about what happened since the driver's last mark(), so a row's outcome
is never confused with an earlier row's.
"""

GAME = "https://play.quillabront.com/"
# A page of the game site one step in, so that a back key has somewhere to go.
LEVEL = GAME + "?level=2"
# Another site, which the stand-in site serves too (under its own name).
OTHER = "https://other.example/?sign-in"


class Driver:
    """The engine-neutral verbs. Keys are named as the player reads them: "F5", "Ctrl+R",
    "Alt+Left", "Ctrl+Shift+I", "Win+F5", "Plus", "Minus", "Backspace", "Enter", "Escape"."""

    engine = None  # "x11", "wayland" or "wine"

    # -- the client
    def start(self, situation):
        """Starts the client with the game shown. situation: {} or switches such as
        {"offline": True} that the engine's driver knows how to arrange."""
        raise NotImplementedError

    def stop(self):
        raise NotImplementedError

    def go_to(self, uri):
        """Brings the window to `uri` (by the page's own script) and waits for it."""
        raise NotImplementedError

    def mark(self):
        """Starts a new step: the readings below count from here."""
        raise NotImplementedError

    def settle(self):
        """Waits until what the step started has had its chance to happen."""
        raise NotImplementedError

    # -- what the player does
    def press(self, key):
        raise NotImplementedError

    def side_button(self, button):
        """The mouse's back (1) or forward (2) button over the page."""
        raise NotImplementedError

    def set_window(self, how):
        """What the desktop does to the window: "restore", "maximize", "minimize"."""
        raise NotImplementedError

    def second_start(self):
        """Starts the client again, as the player would, while this one runs; answers
        "handed over" when it ended with status 0 without a window of its own and this
        client's window came to the front, else what happened instead."""
        raise NotImplementedError

    # -- what the page does
    def navigate(self, uri, by):
        """The top document goes to `uri`. by: "script" (no click), "clicked script" (the
        player's click runs a handler that sets location), "clicked link" (the player clicks
        an <a>), "redirect" (the server redirects to it), "form post" (the player submits)."""
        raise NotImplementedError

    def frame_navigate(self, uri, by):
        """A frame of the game site goes to `uri` by "script", "redirect" or "clicked script"."""
        raise NotImplementedError

    def open_window(self, uri, how):
        """The page asks for a new window. how: "clicked link" (the player clicks an <a
        target=_blank>), "clicked window.open" (window.open in the player's click), "clicked
        script link" (the click's handler clicks a new <a target=_blank>), "script" (no click)."""
        raise NotImplementedError

    def add_frame(self, other_site=False, allow=""):
        """Adds a frame of the game site (or of another site) to the page, with `allow` as
        its allow attribute; frame_start is then its address."""
        raise NotImplementedError

    def frame_open_window(self, uri, how):
        """The frame added last asks for a new window, as open_window does."""
        raise NotImplementedError

    def flood(self, count):
        """The player clicks a control whose handler asks for `count` new windows at once,
        https://flood.example/N (N counting from 0), as a page in a loop would."""
        raise NotImplementedError

    def crash(self):
        """The page's web process dies."""
        raise NotImplementedError

    def hang(self):
        """The page's script loops for ever from now on (this document only); nobody
        touches the window."""
        raise NotImplementedError

    def site_answers(self):
        """The game site, unreachable so far, starts answering."""
        raise NotImplementedError

    def wait(self, seconds):
        """Nothing happens for `seconds`."""
        raise NotImplementedError

    def start_timer(self, every_ms):
        """The page starts a repeating timer of that period, which records each tick."""
        raise NotImplementedError

    def minimize_for(self, seconds):
        """The window minimized for `seconds` (after two in view), then maximized again."""
        raise NotImplementedError

    def context_menu(self, target):
        """The player right-clicks on `target` ("empty page space", "a text field",
        "selected words", "a link", "an image", "the page's own handler"); answers None when
        no menu opened, else the menu: its items where the engine tells them, else True."""
        raise NotImplementedError

    def page_back(self, by):
        """The page's own Back button: history.back(), by "clicked script" (in the player's
        click) or "script" (no click)."""
        raise NotImplementedError

    def page_fullscreen(self, on):
        """The page's own fullscreen (the Fullscreen API, asked in the player's click)."""
        raise NotImplementedError

    def call(self, where, command, args):
        """A call through the bridge from the page, a frame of the game site or a frame of
        another site; answers {"ok": result} or {"error": text}."""
        raise NotImplementedError

    def ask_permission(self, who, kind="notifications"):
        """The page ("page") or the frame added last ("game frame", "microphone frame": one
        given allow="microphone") asks for `kind` ("notifications" or "microphone"), in the
        player's click, and keeps what it gets."""
        raise NotImplementedError

    def answer_question(self, reply):
        """The player answers the client's open permission question: "Allow", "Don't allow"
        (by its access key where the engine has one), "close" (Escape or the close box), or
        "left button" / "right button" (a click on the button at that end of the row)."""
        raise NotImplementedError

    def download(self, files):
        """The game's page downloads `files`, [(name, letter)], all at once: each a file of
        the game site that the server names `name` and fills with `letter`, each started
        before any is written, so that every one is named while the others still come."""
        raise NotImplementedError

    def download_cut_short(self, name):
        """The game's page downloads a file of the game site that the server names `name`
        and whose connection ends part-way (the site's /__cut_short)."""
        raise NotImplementedError

    # -- readings
    def shows(self):
        """The address of the document the window shows."""
        raise NotImplementedError

    def loads(self):
        """Addresses of the top documents loaded since the mark."""
        raise NotImplementedError

    def opened(self):
        """What was handed to the desktop since the mark: addresses the default browser got
        and anything another program was started for."""
        raise NotImplementedError

    def asked(self):
        """Hosts other than the game's that the window asked for anything since the mark,
        sorted, each once."""
        raise NotImplementedError

    def keys(self):
        """Keys the page received since the mark, named as press() names them."""
        raise NotImplementedError

    def window(self):
        """The window as the desktop sees it: {"title", "fullscreen", "maximized",
        "minimized"} and "windows", the count of the client's top-level windows."""
        raise NotImplementedError

    def frame_shows(self):
        """The address of the document the frame added last shows."""
        raise NotImplementedError

    def page_is_fullscreen(self):
        """Whether the page is in its own fullscreen (document.fullscreenElement)."""
        raise NotImplementedError

    def engine_acted(self):
        """What the engine did of its own since the mark: its own features (print, find,
        developer tools, history steps) and any window it opened."""
        raise NotImplementedError

    def zoom(self):
        """The page's zoom as a factor: 1 normal, above 1 zoomed in."""
        raise NotImplementedError

    def sound_without_a_click(self):
        """Whether the page's audio plays before the player has clicked or pressed anything."""
        raise NotImplementedError

    def plays(self, types):
        """Those of the media types the engine says it plays ("probably")."""
        raise NotImplementedError

    def drop(self, what, where):
        """The player drags `what` ("a file", "a link") from another program and drops it on
        `where` ("the game's drop zone": a part of the page with drop handlers; "empty page
        space": none)."""
        raise NotImplementedError

    def page_dropped(self):
        """What the page's drop zone got from the last drop: "nothing", "a drop" (a file)
        or the link's address."""
        raise NotImplementedError

    def ticks_while_hidden(self):
        """When (ms) the timer ticked while the page was hidden."""
        raise NotImplementedError

    def page_visible(self):
        """Whether the page is visible to the player (not hidden with the window)."""
        raise NotImplementedError

    def page_handled_menus(self):
        """Which of the last step's right-clicks the page's own contextmenu handler took:
        "every right-click", or how many of how many."""
        raise NotImplementedError

    def client_page(self):
        """Which page the window shows: "game" (the game site's), "offline" or "gave up"
        (the client's own pages)."""
        raise NotImplementedError

    def past_cache(self):
        """Whether a document loaded since the mark was fetched past the engine's cache."""
        raise NotImplementedError

    def questions(self):
        """How many of the client's permission questions are open."""
        raise NotImplementedError

    def page_has(self):
        """What the document that asked last got: "granted", "denied" or "waiting"."""
        raise NotImplementedError

    def page_reads(self):
        """Notification.permission in the game's page: "granted", "denied" or "default"."""
        raise NotImplementedError

    def page_queries(self):
        """What permissions.query({name: "notifications"}) resolves to in the game's page:
        "granted", "denied" or "prompt"."""
        raise NotImplementedError

    def question_buttons(self):
        """The open question's buttons, left to right."""
        raise NotImplementedError

    def log(self):
        """Support-log lines written since the mark, each "<stamp> <event> <text>"."""
        raise NotImplementedError

    def whole_log(self):
        """Every line of the support log, each "<stamp> <event> <text>"."""
        raise NotImplementedError

    def bar(self):
        """The words of the bar at the foot of the window (its label, then its buttons,
        joined by " | "), or "" when none shows."""
        raise NotImplementedError

    def saved(self):
        """The files written in full in the player's Downloads folder since the mark:
        {name: the letter it is filled with}."""
        raise NotImplementedError
