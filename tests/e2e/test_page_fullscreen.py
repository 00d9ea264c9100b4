#!/usr/bin/python3
"""Page-driven fullscreen: the Fullscreen API and the window's own fullscreen (F11,
Alt+Enter, the toggle_fullscreen command) always agree."""

import time

import harness

# A button over the whole page that asks for fullscreen when the player clicks it (the
# engine grants requestFullscreen only to the player's gesture). The page records every
# fullscreenchange.
BUTTON = """(function () {
  var old = document.getElementById("fullscreen-button");
  if (old) old.remove();
  if (!window.__fullscreenChanges) {
    window.__fullscreenChanges = [];
    document.addEventListener("fullscreenchange", function () {
      window.__fullscreenChanges.push(!!document.fullscreenElement);
    });
  }
  var button = document.createElement("button");
  button.id = "fullscreen-button";
  button.textContent = "fullscreen";
  button.style.cssText = "position:fixed;left:0;top:0;width:100vw;height:100vh;z-index:2147483647";
  button.onclick = function () {
    window.__fullscreenAsked = (window.__fullscreenAsked || 0) + 1;
    document.documentElement.requestFullscreen().catch(function (e) { window.__fullscreenError = String(e); });
  };
  document.body.appendChild(button);
  return true;
})()"""

# The client's own choice, and compositing switched off as a player may (and as WebKit does
# where it finds no OpenGL): without compositing, the engine itself dropped about a third of
# the exits below on a page that paints nothing, and the next entry then failed.
MODES = {"default": {}, "compositing off": {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"}}


class PageFullscreen(harness.GameTest):
    def setUp(self):
        """Each test opens the game itself, once for each way of drawing it tries."""

    def open_game(self, env=None):
        super().open_game(env)
        self.assertEqual(self.site.run_js(BUTTON).get("result"), True)

    def page_fullscreen(self):
        return self.site.run_js("!!document.fullscreenElement").get("result")

    def changes(self):
        return self.site.run_js("window.__fullscreenChanges").get("result")

    def wait_both(self, on, what):
        self.session.wait_until(lambda: self.fullscreen() == on, what="the window: " + what)
        self.session.wait_until(lambda: self.page_fullscreen() == on, what="the page: " + what)
        self.assertEqual(self.invoke("plugin:window|is_fullscreen"), {"ok": on}, "is_fullscreen: " + what)

    def ask_for_fullscreen(self):
        asked = self.site.run_js("window.__fullscreenAsked || 0").get("result")
        for _ in range(3):
            self.session.x(["xdotool", "windowactivate", "--sync", str(self.window)], check=False)
            self.session.x(["xdotool", "mousemove", "--window", str(self.window), "640", "400", "click", "1"])
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                if self.site.run_js("window.__fullscreenAsked || 0").get("result") > asked:
                    return
                time.sleep(0.2)
        self.fail("the page never saw the click on its fullscreen button")

    def assert_windowed_as_before(self):
        self.assertFalse(self.fullscreen())
        self.session.wait_until(lambda: {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= self.session.wm_state(self.window),
                                what="the window to be maximized as before")

    def test_the_page_enters_and_the_players_keys_leave(self):
        for mode, variables in MODES.items():
            self.open_game(variables)
            # Twice round, on a page that paints nothing between rounds.
            for round, keys in enumerate(["Escape", "F11", "alt+Return"] * 2):
                with self.subTest(mode=mode, round=round, keys=keys):
                    self.enter_and_leave(keys)
            self.assertIsNone(self.site.run_js("window.__fullscreenError || null").get("result"), mode)
            self.session.stop()

    def enter_and_leave(self, keys):
        before = len(self.changes())
        self.ask_for_fullscreen()
        self.wait_both(True, "requestFullscreen() to enter")
        # The page hears of the change at its next rendering update, which a busy machine
        # may hold back past the exit too; then both events would see it windowed.
        self.session.wait_until(lambda: self.changes()[before:] == [True],
                                what="the page to see the fullscreenchange event of entering")
        self.session.key(self.window, keys)
        self.wait_both(False, "%s to leave" % keys)
        self.session.wait_until(lambda: self.changes()[before:] == [True, False],
                                what="the page to see both fullscreenchange events")
        self.assert_windowed_as_before()

    def test_the_page_leaves_by_itself_and_the_window_is_as_before(self):
        self.open_game(MODES["default"])
        self.ask_for_fullscreen()
        self.wait_both(True, "requestFullscreen() to enter")
        self.site.run_js("document.exitFullscreen().then(function () { return true; })")
        self.wait_both(False, "exitFullscreen() to leave")
        self.assert_windowed_as_before()

        # Fullscreen by F11 first: the page's own fullscreen comes and goes inside it.
        self.session.key(self.window, "F11")
        self.session.wait_until(self.fullscreen, what="F11 to enter fullscreen")
        self.ask_for_fullscreen()
        self.wait_both(True, "requestFullscreen() inside F11's fullscreen")
        self.site.run_js("document.exitFullscreen().then(function () { return true; })")
        self.session.wait_until(lambda: not self.page_fullscreen(), what="exitFullscreen() to leave the page's")
        time.sleep(1)
        self.assertTrue(self.fullscreen(), "the window stays in the fullscreen F11 gave it")
        self.assertEqual(self.invoke("plugin:window|is_fullscreen"), {"ok": True})
        self.session.key(self.window, "F11")
        self.session.wait_until(lambda: not self.fullscreen(), what="F11 to leave fullscreen")
        self.assert_windowed_as_before()


if __name__ == "__main__":
    harness.main()
