#!/usr/bin/python3
"""Drops: a file or a link dragged onto the window from another program (a real X drag
source, through the engine's own drop path) never replaces the game, and the page's own
drop handlers still get it."""

import os
import subprocess
import sys
import time

import harness

# The right half of the page is the game's drop zone: it accepts drags and records what is
# dropped on it. The left half has no handlers at all.
DROP_ZONE = """(function () {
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
  return true;
})()"""


class Drops(harness.GameTest):
    def setUp(self):
        super().setUp()
        self.run_page_script(DROP_ZONE)
        self.dropped_file = os.path.join(self.session.dir, "notes.txt")
        with open(self.dropped_file, "w") as f:
            f.write("not a game\n")

    def drag_source(self, kind, value):
        """Starts the drag source offering `value` and returns the centre of its window."""
        source = harness.Process(["/usr/bin/python3", os.path.join(harness.HERE, "drag_source.py"), kind, value],
                                 env=self.session.env, stdout=subprocess.PIPE, stderr=sys.stderr)
        self.session.processes.append(source)
        self.addCleanup(source.stop)
        self.assertEqual(source.popen.stdout.readline().decode().strip(), "READY")
        found = self.session.wait_until(
            lambda: self.session.x(["xdotool", "search", "--onlyvisible", "--pid", str(source.pid)], check=False).split(),
            what="the drag source's window")
        out = self.session.x(["xwininfo", "-id", found[0]])
        fields = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        left, top = int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])
        return left + int(fields["Width"]) // 2, top + int(fields["Height"]) // 2

    def drag(self, start, end):
        """Presses on the source, moves there in steps (past the drag threshold) and lets go."""
        self.session.x(["xdotool", "mousemove", str(start[0]), str(start[1])])
        self.session.x(["xdotool", "mousedown", "1"])
        steps = 12
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps + 1
            y = start[1] + (end[1] - start[1]) * i // steps + 1
            self.session.x(["xdotool", "mousemove", str(x), str(y)])
            time.sleep(0.1)
        time.sleep(0.5)
        self.session.x(["xdotool", "mouseup", "1"])

    def assert_the_game_stays(self):
        # Long enough for a navigation the drop started to commit and report its load.
        time.sleep(3)
        self.assertEqual(self.site.run_js("location.href").get("result"), "https://play.quillabront.com/")
        self.assertEqual(len(self.site.reports("load")), 1, "no document replaced the game")
        self.assertEqual(self.session.client_windows(), [self.window])

    def test_dropped_files_and_links_leave_the_game_in_place(self):
        cases = [
            # What a file drop carries is the engine's matter (WebKitGTK hands the page no data
            # for a file from this source); that the page's handler gets the drop is ours.
            ("file", self.dropped_file, None),
            ("link", "https://other.example/dropped", {"files": [], "uris": "https://other.example/dropped"}),
        ]
        for kind, value, seen in cases:
            for where in ["zone", "empty page space"]:
                with self.subTest(kind=kind, where=where):
                    start = self.drag_source(kind, value)
                    before = self.site.run_js("window.__drops.length").get("result")
                    end = (1500, 600) if where == "zone" else (400, 900)
                    self.drag(start, end)
                    if where == "zone":
                        self.session.wait_until(
                            lambda: self.site.run_js("window.__drops.length").get("result") > before,
                            what="the page's drop handler to get the %s" % kind)
                        if seen:
                            self.assertEqual(self.site.run_js("window.__drops[window.__drops.length - 1]")["result"],
                                             seen)
                    self.assert_the_game_stays()
                    if where != "zone":
                        self.assertEqual(self.site.run_js("window.__drops.length").get("result"), before,
                                         "the zone got nothing dropped beside it")


if __name__ == "__main__":
    harness.main()
