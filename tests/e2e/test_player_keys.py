#!/usr/bin/python3
"""The player's keys and mouse buttons on the real client: F5 and Ctrl+R reload, Ctrl+F5
and Ctrl+Shift+R reload past the cache, the zoom keys zoom, and browser keys and side
buttons that would leave the game do nothing but reach the page."""

import os
import time

import harness

# Records every key and mouse button the page receives, in the page's own world.
LISTEN = """(function () {
  window.__input = [];
  ["keydown", "mousedown", "mouseup", "auxclick", "pointerdown", "pointerup"].forEach(function (type) {
    window.addEventListener(type, function (e) {
      window.__input.push(type.indexOf("key") === 0
        ? {type: type, key: e.key, ctrl: e.ctrlKey, alt: e.altKey, shift: e.shiftKey}
        : {type: type, button: e.button, buttons: e.buttons});
    }, true);
  });
  return true;
})()"""

# (xdotool keys, what the key must do): "reload" is a second load of the same page;
# "zoom in"/"zoom out" change innerWidth that way, and Ctrl+0 brings it back; "nothing"
# leaves the page where it is, and the page saw the key.
KEYS = [
    ("F5", "reload"),
    ("shift+F5", "reload"),
    ("ctrl+r", "reload"),
    ("ctrl+F5", "reload"),
    ("ctrl+shift+r", "reload"),
    ("ctrl+plus", "zoom in"),
    ("ctrl+equal", "zoom in"),
    ("ctrl+KP_Add", "zoom in"),
    ("ctrl+minus", "zoom out"),
    ("ctrl+KP_Subtract", "zoom out"),
    ("ctrl+wheel up", "zoom in"),
    ("ctrl+wheel down", "zoom out"),
    ("alt+F5", "nothing"),
    ("super+F5", "nothing"),
    ("ctrl+alt+r", "nothing"),
    ("alt+Left", "nothing"),
    ("alt+Right", "nothing"),
    ("BackSpace", "nothing"),
    ("ctrl+p", "nothing"),
    ("ctrl+f", "nothing"),
    ("F7", "nothing"),
    ("ctrl+s", "nothing"),
    ("ctrl+u", "nothing"),
    ("ctrl+shift+i", "nothing"),
    ("ctrl+shift+d", "nothing"),
    ("F12", "nothing"),
]

# The key names the page must see for the "nothing" rows (KeyboardEvent.key).
PAGE_KEY = {"alt+F5": "F5", "super+F5": "F5", "ctrl+alt+r": "r", "alt+Left": "ArrowLeft", "alt+Right": "ArrowRight", "BackSpace": "Backspace", "ctrl+p": "p",
            "ctrl+f": "f", "F7": "F7", "ctrl+s": "s", "ctrl+u": "u", "ctrl+shift+i": "I", "ctrl+shift+d": "D", "F12": "F12"}

FIRST = "https://play.quillabront.com/"
SECOND = "https://play.quillabront.com/?second"


class PlayerKeys(harness.GameTest):
    def setUp(self):
        super().setUp()
        # An in-site step first, so that a back key or button would have somewhere to go.
        self.site.run_js("location.href = %r; true" % SECOND)
        self.site.wait_load(2)
        self.loads = 2
        self.listen()

    def listen(self):
        self.assertEqual(self.site.run_js(LISTEN).get("result"), True)

    def press(self, keys):
        if "wheel" not in keys:
            self.session.key(self.window, keys)
            return
        # X11's buttons 4 and 5 are the wheel's steps up and down.
        self.session.x(["xdotool", "windowactivate", "--sync", str(self.window)], check=False)
        self.session.x(["xdotool", "mousemove", "--window", str(self.window), "640", "400", "keydown", "ctrl",
                        "click", "4" if keys.endswith("up") else "5", "keyup", "ctrl"])

    def inner_width(self):
        return self.site.run_js("window.innerWidth").get("result")

    def input_seen(self):
        return self.site.run_js("window.__input").get("result") or []

    def settle_and_check_no_load(self, what):
        # A navigation the key started would report within this time.
        time.sleep(1.5)
        self.assertEqual(len(self.site.reports("load")), self.loads, "no page load after %s" % what)
        self.assertEqual(self.site.run_js("location.href").get("result"), SECOND, "the page stays (%s)" % what)
        self.assertEqual(self.session.client_windows(), [self.window], "no other window (%s)" % what)

    def test_each_key_does_what_the_player_expects(self):
        normal = self.inner_width()
        for keys, effect in KEYS:
            with self.subTest(keys=keys, effect=effect):
                self.loads = len(self.site.reports("load"))
                self.press(keys)
                if effect == "reload":
                    self.loads += 1
                    load = self.site.wait_load(self.loads, timeout=20)
                    self.assertEqual(load["href"], SECOND)
                    self.listen()
                elif effect.startswith("zoom"):
                    zoomed = self.session.wait_until(lambda: self.inner_width() != normal and self.inner_width(),
                                                     timeout=10, what="%s to change innerWidth" % keys)
                    if effect == "zoom in":
                        self.assertLess(zoomed, normal)
                    else:
                        self.assertGreater(zoomed, normal)
                    self.session.key(self.window, "ctrl+0")
                    self.session.wait_until(lambda: self.inner_width() == normal, timeout=10,
                                            what="Ctrl+0 to bring innerWidth back to %d" % normal)
                    self.settle_and_check_no_load(keys)
                else:
                    self.settle_and_check_no_load(keys)
                    seen = [e for e in self.input_seen() if e["type"] == "keydown"]
                    self.assertIn(PAGE_KEY[keys], [e["key"] for e in seen], "the page saw %s: %s" % (keys, seen))
                    self.site.run_js("window.__input = []; true")

    def file_requests(self, path):
        return [r for r in self.site.records() if r["type"] == "request" and r["path"] == path]

    def test_the_hard_reload_fetches_the_games_files_again_past_the_cache(self):
        # A page whose script the server lets the engine keep for an hour.
        with open(os.path.join(self.site.root, "index.html"), encoding="utf-8") as page:
            html = page.read().replace('<script src="/driver.js">', '<script src="/kept.js"></script>\n<script src="/driver.js">')
        with open(os.path.join(self.site.root, "kept.html"), "w", encoding="utf-8") as page:
            page.write(html)
        with open(os.path.join(self.site.root, "kept.js"), "w", encoding="utf-8") as script:
            script.write("window.__kept = true;\n")
        with open(os.path.join(self.site.root, "kept.js.headers"), "w", encoding="utf-8") as headers:
            headers.write("Cache-Control: max-age=3600\n")
        kept = FIRST + "kept.html"
        self.site.run_js("location.href = %r; true" % kept)
        self.loads += 1
        self.site.wait_load(self.loads)
        self.assertEqual(len(self.file_requests("/kept.js")), 1)
        # Another visit of the page takes the script from the cache: it is kept.
        self.site.run_js("location.href = %r; true" % (kept + "?again"))
        self.loads += 1
        self.site.wait_load(self.loads)
        self.assertEqual(len(self.file_requests("/kept.js")), 1, "the script came from the cache")
        reloads_before = len(self.reload_lines())
        # (keys, fetched past the cache)
        for keys, past_cache in [("F5", False), ("ctrl+F5", True), ("ctrl+r", False), ("ctrl+shift+r", True)]:
            with self.subTest(keys=keys):
                before = len(self.file_requests("/kept.js"))
                self.press(keys)
                self.loads += 1
                self.assertEqual(self.site.wait_load(self.loads, timeout=20)["href"], kept + "?again")
                fetched = self.file_requests("/kept.js")[before:]
                past = [r for r in fetched if "no-cache" in ((r["cache_control"] or "") + (r["pragma"] or ""))]
                if past_cache:
                    self.assertEqual(len(past), 1, "fetched again past the cache: %s" % fetched)
                else:
                    self.assertEqual(past, [], "a plain reload respects the cache: %s" % fetched)
        # Each is the player's reload, with its line in the support log as any reload has.
        self.assertEqual(len(self.reload_lines()) - reloads_before, 4, self.reload_lines())

    def test_the_hard_reload_asks_for_the_games_files_without_checking_what_the_cache_holds(self):
        # A page and its script that the engine may keep but must check with the site before
        # each use (no-cache, with an ETag): a plain reload asks "changed since?" and gets
        # 304; a reload past the cache asks for the files outright.
        with open(os.path.join(self.site.root, "index.html"), encoding="utf-8") as page:
            html = page.read().replace('<script src="/driver.js">',
                                       '<script src="/checked.js"></script>\n<script src="/driver.js">')
        files = {"/checked.html": ('"page-1"', html), "/checked.js": ('"script-1"', "window.__checked = true;\n")}
        for path, (tag, text) in files.items():
            with open(os.path.join(self.site.root, path[1:]), "w", encoding="utf-8") as f:
                f.write(text)
            with open(os.path.join(self.site.root, path[1:] + ".headers"), "w", encoding="utf-8") as headers:
                headers.write("Cache-Control: no-cache\nETag: %s\n" % tag)
        checked = FIRST + "checked.html"
        self.site.run_js("location.href = %r; true" % checked)
        self.loads += 1
        self.site.wait_load(self.loads)
        self.assertEqual(self.site.run_js("window.__checked").get("result"), True)
        # (keys, fetched past the cache); each plain reload shows that the engine holds the
        # script and checks it, so that the reloads past the cache are told apart by what
        # they ask. (How WebKit asks for the document itself on a plain reload is its own.)
        cases = [("F5", False), ("ctrl+F5", True), ("ctrl+r", False), ("ctrl+shift+r", True), ("shift+F5", False)]
        for keys, past_cache in cases:
            with self.subTest(keys=keys):
                before = len(self.site.records())
                self.press(keys)
                self.loads += 1
                self.assertEqual(self.site.wait_load(self.loads, timeout=20)["href"], checked)
                asked = [r for r in self.site.records()[before:] if r["type"] == "request" and r["path"] in files]
                self.assertEqual(sorted(r["path"] for r in asked), sorted(files), "each file asked for once: %s" % asked)
                for r in asked:
                    if past_cache:
                        self.assertEqual((r["if_none_match"], r["if_modified_since"]), (None, None),
                                         "asked outright, not checked against the cache: %s" % r)
                        self.assertIn("no-cache", (r["cache_control"] or "") + (r["pragma"] or ""), r)
                    elif r["path"] == "/checked.js":
                        self.assertEqual(r["if_none_match"], files[r["path"]][0],
                                         "a plain reload checks what the cache holds: %s" % r)

    def reload_lines(self):
        path = os.path.join(self.session.home, ".local", "state", "com.quillabront.desktop", "support.log")
        with open(path, encoding="utf-8") as log:
            # "<time> <event> <details>": the player's reloads, whatever the details say.
            return [line for line in log.read().splitlines() if "reload" in (line.split(" ") + ["", ""])[1]]

    def test_side_buttons_reach_the_page_as_buttons_3_and_4_and_do_nothing_else(self):
        for number, dom_button in [(8, 3), (9, 4)]:
            with self.subTest(button=number):
                self.session.x(["xdotool", "windowactivate", "--sync", str(self.window)], check=False)
                self.session.x(["xdotool", "mousemove", "--window", str(self.window), "640", "400",
                                "click", str(number)])
                seen = self.session.wait_until(
                    lambda: [e for e in self.input_seen() if e["type"] == "mouseup"], timeout=10,
                    what="the page to see button %d" % number)
                self.settle_and_check_no_load("button %d" % number)
                events = self.input_seen()
                self.assertEqual(sorted({e["type"] for e in events}),
                                 ["auxclick", "mousedown", "mouseup", "pointerdown", "pointerup"], events)
                self.assertTrue(all(e["button"] == dom_button for e in events), events)
                down = [e for e in events if e["type"] == "mousedown"]
                self.assertEqual([e["buttons"] for e in down], [8 if dom_button == 3 else 16], events)
                self.assertEqual([e["buttons"] for e in seen], [0])
                self.site.run_js("window.__input = []; true")


if __name__ == "__main__":
    harness.main()
