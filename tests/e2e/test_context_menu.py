#!/usr/bin/python3
"""The context menu: over empty page space the engine offers only navigation items (Back,
Forward, Stop, Reload), which the client removes, so no menu opens at all; over text the
player edits or has selected, the editing menu still opens; over a video of the game's, whose
items are all media controls and its address, none opens either; a page that handles
"contextmenu" itself keeps doing so.

The menu is GTK's own popover, an X window of its own while it is open, so the test watches
the X server for the client opening one. (Reading the items themselves would need the
accessibility bus, which these machines do not run.)"""

import time

import harness

PAGE = """(function () {
  var field = document.createElement("input");
  field.id = "field";
  field.value = "some text the player typed";
  field.style.cssText = "position:fixed;left:100px;top:100px;width:400px;height:40px";
  var words = document.createElement("p");
  words.id = "words";
  words.textContent = "Selectable words of the game";
  words.style.cssText = "position:fixed;left:100px;top:300px;margin:0;font:40px sans-serif";
  var own = document.createElement("div");
  own.id = "own";
  own.style.cssText = "position:fixed;left:100px;top:500px;width:300px;height:100px;background:#ddd";
  window.__ownMenus = 0;
  own.addEventListener("contextmenu", function (event) { event.preventDefault(); window.__ownMenus++; });
  var sound = document.createElement("video");
  sound.id = "sound";
  sound.src = "/tone.wav";
  sound.style.cssText = "position:fixed;left:700px;top:100px;width:300px;height:150px;background:#333";
  document.body.append(field, words, own, sound);
  return true;
})()"""

class ContextMenu(harness.GameTest):
    def setUp(self):
        super().setUp()
        self.run_page_script(PAGE)

    def shown_windows(self):
        """The X server's viewable top-level windows."""
        out = self.session.x(["xwininfo", "-root", "-children"])
        ids = [line.split()[0] for line in out.splitlines() if line.strip().startswith("0x")]
        return {w for w in ids if "IsViewable" in self.session.x(["xwininfo", "-id", w], check=False)}

    def menu_opens(self, open_it, attempts=1):
        """Opens a context menu the way `open_it` does; True when a new window showed up.
        Where a menu must open, a first click on a fresh window that went astray is repeated."""
        for _ in range(attempts):
            self.session.x(["xdotool", "windowactivate", "--sync", str(self.window)], check=False)
            before = self.shown_windows()
            open_it()
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline:
                if self.shown_windows() - before:
                    self.session.x(["xdotool", "key", "Escape"])
                    self.session.wait_until(lambda: not (self.shown_windows() - before), what="the menu to close")
                    return True
                time.sleep(0.2)
        return False

    def right_click(self, x, y):
        return lambda: self.session.x(["xdotool", "mousemove", "--window", str(self.window), str(x), str(y),
                                       "click", "3"])

    def test_no_menu_over_empty_page_space_and_the_editing_menu_over_text(self):
        # First where a menu must open, so a menu that never shows cannot pass for a trimmed one.
        self.assertTrue(self.menu_opens(self.right_click(300, 120), attempts=3),
                        "the editing menu over the text field")
        # The player selects the words with a triple click.
        self.session.x(["xdotool", "mousemove", "--window", str(self.window), "200", "325", "click", "--repeat", "3",
                        "--delay", "80", "1"])
        self.session.wait_until(lambda: self.site.run_js("getSelection().toString()").get("result", "").strip() ==
                                "Selectable words of the game", what="the words to be selected")
        self.assertTrue(self.menu_opens(self.right_click(200, 325), attempts=3), "the Copy menu over selected words")

        self.site.run_js("getSelection().removeAllRanges(); document.activeElement.blur(); true")
        self.assertFalse(self.menu_opens(self.right_click(1200, 700)), "a menu over empty page space")
        self.assertEqual(self.site.run_js("location.href").get("result"), "https://play.quillabront.com/")

    def test_no_menu_over_the_games_video(self):
        self.session.wait_until(lambda: (self.site.run_js("document.getElementById('sound').readyState").get("result") or 0)
                                >= 1, what="the game's video to load")
        # First where a menu must open, so a menu that never shows cannot pass for a trimmed one.
        self.assertTrue(self.menu_opens(self.right_click(300, 120), attempts=3), "the editing menu over the text field")
        self.site.run_js("document.activeElement.blur(); true")
        self.assertFalse(self.menu_opens(self.right_click(850, 175)), "a menu over the game's video")

    def test_the_pages_own_contextmenu_handler_still_runs(self):
        self.assertFalse(self.menu_opens(self.right_click(250, 550)), "the page cancelled the menu")
        self.session.wait_until(lambda: self.site.run_js("window.__ownMenus").get("result") == 1,
                                what="the page's contextmenu handler to run")


if __name__ == "__main__":
    harness.main()
