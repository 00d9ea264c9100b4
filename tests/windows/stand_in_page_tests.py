"""What the page does to the Windows client, under Wine against the stand-in web view:
navigations by script, redirect and click; new windows; other programs' schemes; a page
that stops responding; the browser's keys and the mouse's side buttons; a minimized
window; sound from the start; calls the host cannot read.

Run through test_stand_in.py, which holds the session and its helpers.
"""

import json
import time

import test_stand_in as session
from test_stand_in import GAME, SETUP_FAILED, wait_until  # noqa: F401

OTHER_SITE = "https://sign-in.example/login"
SHELL_EXECUTE = "ShellExecuteW"


class PageNavigationsAndNewWindows(session.StandInSession):
    """Only http and https leave the window, to the default browser, and only when clicked."""

    def page_stays(self, client, after, uri=GAME):
        """The top document is still `uri`: nothing committed since `after` but it."""
        documents = [e["uri"] for e in client.entries("document") if e["n"] > after]
        self.assertTrue(all(d == uri for d in documents), documents)
        shown = [e["uri"] for e in client.entries("document")]
        self.assertEqual(shown[-1], uri, "the page the window shows")

    def settle(self, client, hwnd):
        """Waits until every command sent so far has run: one more, answered, goes last."""
        after = client.last_n()
        self.probe.send(hwnd, op="message", source=GAME, text=json.dumps({"id": 999999, "cmd": "nope", "args": {}}))
        client.wait_entry("answer", lambda e: json.loads(e["text"]).get("id") == 999999, after=after)

    def test_other_programs_schemes_never_start_anything(self):
        client, hwnd = self.start_shown()
        schemes = ["mailto:someone@example.com", "ms-settings:privacy", "search-ms:query=x",
                   "some-app://join/ROOM", "MS-SETTINGS:windowsupdate"]
        # Every way a page can get there: a script with or without the player's click, a
        # server's redirect, and a frame's own navigation.
        ways = [
            ("script", {}),
            ("clicked", {"user": True}),
            ("redirect", {"redirected": True}),
            ("frame, clicked", {"frame": "ad", "user": True}),
            ("frame, script", {"frame": "ad"}),
        ]
        after_frame = client.last_n()
        self.probe.send(hwnd, op="frame", name="ad", source="https://ads.example/frame.html")
        client.wait_entry("frame", after=after_frame)
        for uri in schemes:
            for way, extra in ways:
                with self.subTest(uri=uri, way=way):
                    after = client.last_n()
                    self.probe.send(hwnd, op="navigate", uri=uri, **extra)
                    self.settle(client, hwnd)
                    log = [e for e in client.log() if e["n"] > after]
                    whats = [e["what"] for e in log]
                    self.assertNotIn("external program launched", whats, "no dialog, no program")
                    self.assertEqual([e for e in log if e["what"] == SHELL_EXECUTE], [], "nothing handed to the desktop")
                    self.page_stays(client, after)
        self.close(client, hwnd)

    def test_top_level_navigations_by_cause(self):
        # (what the page does, where the window then is, what goes to the default browser)
        cases = [
            ("a script goes to another site", {"uri": OTHER_SITE}, OTHER_SITE, []),
            ("a sign-in button's click handler sets location", {"uri": OTHER_SITE, "user": True}, OTHER_SITE, []),
            ("a server redirects to another site", {"uri": OTHER_SITE, "redirected": True}, OTHER_SITE, []),
            ("a script goes to a local file", {"uri": "file:///C:/Windows/win.ini"}, GAME, []),
            ("a clicked link within the game", {"uri": GAME + "level/2", "user": True, "link": True},
             GAME + "level/2", []),
            ("a clicked link to another site", {"uri": OTHER_SITE, "user": True, "link": True}, GAME, [OTHER_SITE]),
        ]
        for name, command, stays_on, opened in cases:
            with self.subTest(name):
                client, hwnd = self.start_shown()
                try:
                    after = client.last_n()
                    if command.pop("link", False):
                        # What the client's own document script posts when the player clicks a link.
                        self.probe.send(hwnd, op="message", source=GAME, json=json.dumps({"link": command["uri"]}))
                        client.wait_entry("page message", after=after)
                    self.probe.send(hwnd, op="navigate", **command)
                    self.settle(client, hwnd)
                    self.page_stays(client, after, stays_on)
                    self.assertEqual([e["file"] for e in client.entries(SHELL_EXECUTE) if e["n"] > after], opened)
                finally:
                    self.stop_now(client)

    def test_new_windows_open_in_the_browser_only_when_clicked(self):
        client, hwnd = self.start_shown()
        self.probe.send(hwnd, op="frame", name="ad", source="https://ads.example/frame.html")
        # (request, what reaches the default browser)
        cases = [
            ({"uri": OTHER_SITE}, []),
            ({"uri": OTHER_SITE, "frame": "ad"}, []),
            ({"uri": OTHER_SITE, "user": True}, [OTHER_SITE]),
            ({"uri": OTHER_SITE, "user": True, "frame": "ad"}, [OTHER_SITE]),
            ({"uri": "mailto:someone@example.com", "user": True}, []),
            ({"uri": "some-app://join/ROOM", "user": True}, []),
            ({"uri": "file:///C:/Windows/win.ini", "user": True}, []),
        ]
        for request, opened in cases:
            with self.subTest(**request):
                time.sleep(1.2)  # past the browser's guard against floods
                after = client.last_n()
                self.probe.send(hwnd, op="new_window", **request)
                returned = client.wait_entry("window.open returned", after=after)
                self.assertTrue(returned["handled"], "the engine opens no window of its own")
                self.assertFalse(returned["engine_popup"])
                self.settle(client, hwnd)
                executed = [e for e in client.entries(SHELL_EXECUTE) if e["n"] > after]
                self.assertEqual([e["file"] for e in executed], opened)
                for e in executed:
                    self.assertFalse(e["in_event_handler"], "the page's script does not wait for the browser")
                self.page_stays(client, after)
        with self.subTest("a flood of clicked requests opens one browser window"):
            time.sleep(1.2)
            after = client.last_n()
            for number in range(40):
                self.probe.send(hwnd, op="new_window", uri="https://flood.example/%d" % number, user=True)
            wait_until(lambda: len([e for e in client.entries("window.open returned") if e["n"] > after]) == 40,
                       "every request to be answered")
            self.settle(client, hwnd)
            time.sleep(2)
            executed = [e["file"] for e in client.entries(SHELL_EXECUTE) if e["n"] > after]
            self.assertEqual(executed, ["https://flood.example/0"])
        self.close(client, hwnd)


class HangsMinimizingSoundAndCalls(session.StandInSession):

    def test_a_hung_page_gets_a_new_web_view_within_the_crash_budget(self):
        client, hwnd = self.start_shown()
        for hang in (1, 2, 3):
            with self.subTest(hang=hang):
                after = client.last_n()
                self.probe.send(hwnd, op="page_hangs", report_every_ms=1000)
                client.wait_entry("page hangs", after=after)
                # The engine judges a renderer by its answers to input: the player presses a key.
                self.press(hwnd, "A")
                document = client.wait_entry("document", after=after, timeout=20)
                self.assertEqual(document["uri"], GAME, "the game page comes back")
                rebuilt = [e for e in client.log() if after < e["n"] <= document["n"]]
                scripts = [e for e in rebuilt if e["what"] == "AddScriptToExecuteOnDocumentCreated"]
                self.assertEqual(len(scripts), 3)
                self.assertIn("__bak_", scripts[1]["text"], "the page start-up script restores the keys")
                self.assertEqual(self.probe.client_windows(), [hwnd], "in the same window")
                self.assertEqual(len([e for e in rebuilt if e["what"] == "CreateCoreWebView2EnvironmentWithOptions"]),
                                 0, "the browser process is fine; only the page's web view is replaced")
        after = client.last_n()
        self.probe.send(hwnd, op="page_hangs", report_every_ms=1000)
        client.wait_entry("page hangs", after=after)
        self.press(hwnd, "A")
        status, lines = client.wait_exit()
        self.assertEqual(status, 101, "a page that keeps hanging ends the client")
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("stopped responding", lines[0])

    def test_minimized_means_hidden_and_restored_means_visible(self):
        client, hwnd = self.start_shown()
        for how, visible in (("minimize", False), ("restore", True), ("minimize", False), ("maximize", True)):
            with self.subTest(how=how):
                after = client.last_n()
                self.probe.ask(op="show", hwnd=hwnd, how=how)
                told = client.wait_entry("put_IsVisible", after=after)
                self.assertEqual(told["visible"], visible)
        self.close(client, hwnd)

    def test_sound_starts_without_a_click(self):
        client, hwnd = self.start_shown()
        created = client.entries("CreateCoreWebView2EnvironmentWithOptions")[0]
        self.assertIn("--autoplay-policy=no-user-gesture-required", created["browser_arguments"].split())
        self.close(client, hwnd)

    def test_every_call_settles(self):
        client, hwnd = self.start_shown()
        big = "x" * (1024 * 1024)
        # (what, the call's text as the page's JSON.stringify writes it)
        cases = [
            ("over the size limit", '{"id":71,"cmd":"nope","args":{"text":"%s"}}' % big, 71),
            ("a lone surrogate in the arguments", '{"id":72,"cmd":"nope","args":{"text":"hi \\ud83d"}}', 72),
            ("a lone low surrogate", '{"id":73,"cmd":"nope","args":{"text":"\\udc00!"}}', 73),
        ]
        for name, text, number in cases:
            with self.subTest(name):
                after = client.last_n()
                self.probe.send(hwnd, op="message", source=GAME, text=text)
                answer = client.wait_entry("answer", after=after, timeout=10)
                self.assertEqual(json.loads(answer["text"])["id"], number, "answered under the call's id")
                self.assertFalse(json.loads(answer["text"])["ok"])
        self.close(client, hwnd)


class BrowserKeysAndSideButtons(session.StandInSession):
    """Keys that help the player work; keys and buttons that would strand the player do
    nothing, and the page still gets them."""

    def test_keys(self):
        client, hwnd = self.start_shown()
        # (key, what it does: reload, zoom, or nothing but reaching the page)
        cases = [
            ("F5", "reload"), ("Ctrl+R", "reload"),
            ("Ctrl+Plus", "zoom"), ("Ctrl+Minus", "zoom"), ("Ctrl+0", "zoom"),
            ("Alt+Left", "nothing"), ("Alt+Right", "nothing"), ("Backspace", "nothing"),
            ("BrowserBack", "nothing"), ("BrowserForward", "nothing"),
            ("Ctrl+P", "nothing"), ("Ctrl+F", "nothing"), ("F3", "nothing"), ("F7", "nothing"),
            ("Ctrl+S", "nothing"), ("Ctrl+U", "nothing"), ("F12", "nothing"),
            ("Ctrl+Shift+I", "nothing"), ("Ctrl+Shift+J", "nothing"), ("Ctrl+Shift+C", "nothing"),
        ]
        # History to go back to: an in-site navigation first.
        after = client.last_n()
        self.probe.send(hwnd, op="navigate", uri=GAME + "level/2")
        client.wait_entry("document", lambda e: e["uri"] == GAME + "level/2", after=after)
        for key, does in cases:
            with self.subTest(key=key):
                after = client.last_n()
                self.press(hwnd, key)
                if does == "reload":
                    document = client.wait_entry("document", after=after)
                    self.assertEqual(document["uri"], GAME + "level/2", "the same page again")
                    self.assertEqual(len(document["scripts"]), 3, "its start-up script restores the keys")
                    continue
                if does == "zoom":
                    client.wait_entry("zoom", after=after)
                    continue
                # The browser acts on its keys instead of passing them on; a key that
                # reached the page was left alone.
                seen = client.wait_entry("page input", after=after)
                self.assertEqual(seen["name"], key, "the page gets the key")
                log = [e for e in client.log() if e["n"] > after]
                self.assertEqual([e["feature"] for e in log if e["what"] == "browser feature"], [])
                self.assertEqual([e for e in log if e["what"] in ("document", "NavigationStarting")], [])
        self.close(client, hwnd)

    def test_side_buttons_reach_the_page_and_do_not_go_back_or_forward(self):
        client, hwnd = self.start_shown()
        after = client.last_n()
        self.probe.send(hwnd, op="navigate", uri=GAME + "level/2")
        client.wait_entry("document", lambda e: e["uri"] == GAME + "level/2", after=after)
        for button, page_button in ((1, "3"), (2, "4"), (1, "3")):
            with self.subTest(button=button):
                after = client.last_n()
                self.probe.ask(op="foreground", hwnd=hwnd)
                self.assertTrue(self.probe.ask(op="side_button", hwnd=hwnd, button=button)["ok"])
                seen = client.wait_entry("page input", after=after)
                self.assertEqual((seen["input"], seen["name"]), ("mouse button", page_button))
                time.sleep(1)
                documents = [e["uri"] for e in client.entries("document") if e["n"] > after]
                self.assertEqual(documents, [], "the page stays")
        self.close(client, hwnd)


class PageFullscreen(session.StandInSession):
    """A page's own fullscreen (ContainsFullScreenElementChanged) takes the window along."""

    def window_fullscreen(self, hwnd, wanted):
        def check():
            s = self.probe.state(hwnd)
            framed = s["style"] & (session.WS_CAPTION | session.WS_THICKFRAME) != 0
            covers = s["window_rect"] == s["monitor"]
            return s if (not framed and covers) == wanted else None
        return wait_until(check, "the window to be %s" % ("fullscreen" if wanted else "framed"))

    def test_the_window_follows_the_page(self):
        client, hwnd = self.start_shown()
        before = self.view_follows_client(hwnd)
        with self.subTest("the page enters and leaves"):
            self.probe.send(hwnd, op="page_fullscreen", on=True)
            self.window_fullscreen(hwnd, True)
            self.probe.send(hwnd, op="page_fullscreen", on=False)
            self.window_fullscreen(hwnd, False)
            wait_until(lambda: (lambda s: (s["window_rect"], s["maximized"]) == (before["window_rect"], True))(
                self.probe.state(hwnd)), "the window to be maximized where it was")
        with self.subTest("a window already fullscreen by F11 stays so after the page lets go"):
            self.toggle(client, hwnd, "F11")
            self.probe.send(hwnd, op="page_fullscreen", on=True)
            client.wait_entry("page fullscreen", lambda e: e["on"])
            self.probe.send(hwnd, op="page_fullscreen", on=False)
            client.wait_entry("page fullscreen", lambda e: not e["on"])
            self.window_fullscreen(hwnd, True)
            self.toggle(client, hwnd, "F11")
            self.window_fullscreen(hwnd, False)
        with self.subTest("leaving the window's fullscreen asks the page to leave its own"):
            after = client.last_n()
            self.probe.send(hwnd, op="page_fullscreen", on=True)
            self.window_fullscreen(hwnd, True)
            self.toggle(client, hwnd, "F11")
            client.wait_entry("ExecuteScript", lambda e: "exitFullscreen" in e["text"], after=after)
            client.wait_entry("page fullscreen", lambda e: not e["on"], after=after)
            self.window_fullscreen(hwnd, False)
        self.close(client, hwnd)


class ContextMenu(session.StandInSession):

    def test_only_editing_and_copying_items_stay(self):
        client, hwnd = self.start_shown()
        # (what is right-clicked, the menu the player sees; None: no menu at all)
        cases = [
            ("page", None),
            ("editable", ["emoji", "separator", "undo", "redo", "separator", "cut", "copy", "paste",
                          "pasteAndMatchStyle", "selectAll"]),
            ("link", ["copyLinkLocation"]),
            ("image", ["copyImage", "copyImageLocation"]),
            ("selection", ["copy"]),
        ]
        for target, shown in cases:
            with self.subTest(target=target):
                after = client.last_n()
                self.probe.send(hwnd, op="context_menu", target=target)
                menu = client.wait_entry("context menu", after=after)
                self.assertEqual(menu["shown"], shown)
        self.close(client, hwnd)
