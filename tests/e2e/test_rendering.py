#!/usr/bin/python3
"""The rendering the client picks from the machine: GTK's cairo renderer, painting frames
without XRender, and a web view compositing on the CPU where there is no GPU (as under Xvfb
here, unless the machine has a render node), the player's own settings winning, changes
reaching the screen, and WebGL working either way."""

import glob
import os
import unittest

import harness

# Draws one frame with WebGL and reads a pixel back, so a context that cannot draw fails too.
WEBGL_DRAWS = """(function () {
  var canvas = document.createElement("canvas");
  canvas.width = 64; canvas.height = 64;
  var gl = canvas.getContext("webgl");
  if (!gl) return {context: false};
  gl.clearColor(0.2, 0.4, 0.6, 1.0);
  gl.clear(gl.COLOR_BUFFER_BIT);
  var pixel = new Uint8Array(4);
  gl.readPixels(10, 10, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  return {context: true, pixel: Array.from(pixel), error: gl.getError()};
})()"""

# Covers the page with one colour, above anything the page shows, with a box of another
# colour over the given horizontal stretch (fractions of the width) of the middle fifth.
COVER = """(function (colour, box, left, right) {
  function layer(id) {
    return document.getElementById(id) || document.body.appendChild(document.createElement("div"));
  }
  var cover = layer("rendering-cover"), mark = layer("rendering-box");
  cover.id = "rendering-cover";
  cover.style.cssText = "position: fixed; inset: 0; z-index: 2147483646; background: " + colour;
  mark.id = "rendering-box";
  mark.style.cssText = "position: fixed; z-index: 2147483647; top: 40%%; height: 20%%; left: " + left * 100 +
    "%%; width: " + (right - left) * 100 + "%%; background: " + box;
  return true;
})("rgb%s", "rgb%s", %s, %s)"""


def machine_has_gpu():
    return bool(glob.glob("/dev/dri/renderD*")) or os.path.exists("/dev/nvidiactl")


def web_process_environment(client_pid):
    """The environment the client's web process started with, found among the processes
    of the client's session (the sandbox re-parents it away from the client)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
            with open("/proc/%s/comm" % entry) as f:
                name = f.read().strip()
            session = int(stat[stat.rindex(")") + 2:].split()[3])
            if session == client_pid and name.startswith("WebKitWebProces"):
                with open("/proc/%s/environ" % entry, "rb") as f:
                    pairs = f.read().split(b"\0")
                return dict(p.decode(errors="replace").split("=", 1) for p in pairs if b"=" in p)
        except (OSError, ValueError):
            continue
    return None


class Rendering(unittest.TestCase):
    def start(self, **variables):
        session = harness.Session(self)
        session.env.update(variables)
        site = session.site()
        client = session.start_client()
        window = session.main_window()
        site.wait_load()
        environment = session.wait_until(lambda: web_process_environment(client.pid), what="the web process")
        self.session, self.window = session, window
        return site, environment

    def shown_colours(self, *points):
        """The colours at points of the window (fractions of its width and height), as the X server has them."""
        width, height, stride, pixels, (r, g, b) = harness.screenshot(self.session, self.window)
        colours = []
        for x, y in points:
            at = int(height * y) * stride + int(width * x) * 4
            colours.append((pixels[at + r], pixels[at + g], pixels[at + b]))
        return colours

    def assert_webgl_draws(self, site):
        answer = site.run_js(WEBGL_DRAWS)
        self.assertNotIn("error", answer, answer)
        result = answer["result"]
        self.assertTrue(result["context"], "the page got no WebGL context")
        self.assertEqual(result["error"], 0)
        self.assertEqual(result["pixel"], [51, 102, 153, 255])

    def test_the_machine_picks_the_renderer_and_webgl_still_draws(self):
        site, environment = self.start()
        if machine_has_gpu():
            self.assertNotIn("GSK_RENDERER", environment)
            self.assertNotIn("CAIRO_DEBUG", environment)
            self.assertNotIn("WEBKIT_SKIA_ENABLE_CPU_RENDERING", environment)
        else:
            self.assertEqual(environment.get("GSK_RENDERER"), "cairo")
            self.assertEqual(environment.get("CAIRO_DEBUG"), "xrender-version=-1")
            self.assertEqual(environment.get("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), "1")
        self.assert_webgl_draws(site)

    def assert_changes_reach_the_screen(self, site):
        """A box moving over a still background: what changed must be drawn, and what the
        box left must be drawn again, whether frames are composited whole or in parts."""
        left, middle, right = (0.2, 0.5), (0.5, 0.5), (0.8, 0.5)
        red, green, white, blue = (200, 30, 60), (20, 180, 90), (250, 250, 250), (10, 40, 220)
        steps = (
            (red, green, (0.1, 0.3), {left: green, middle: red, right: red}),
            (red, green, (0.7, 0.9), {left: red, middle: red, right: green}),
            (white, blue, (0.4, 0.6), {left: white, middle: blue, right: white}),
        )
        for background, box, (start, end), expected in steps:
            answer = site.run_js(COVER % (background, box, start, end))
            self.assertNotIn("error", answer, answer)
            points = list(expected)
            try:
                self.session.wait_until(lambda: self.shown_colours(*points) == list(expected.values()),
                                        what="the screen to show %s" % expected)
            except AssertionError as error:
                raise AssertionError("%s; it shows %s" % (error, self.shown_colours(*points))) from None

    def test_every_change_reaches_the_screen(self):
        site, _ = self.start()
        self.assert_changes_reach_the_screen(site)

    def test_without_any_opengl_the_page_still_draws(self):
        # Where GTK has no OpenGL, WebKit's own default is to paint without compositing; the
        # client's settings for the web view must draw that way too.
        site, environment = self.start(GDK_DEBUG="gl-disable")
        self.assertEqual(environment.get("GDK_DEBUG"), "gl-disable")
        self.assert_changes_reach_the_screen(site)

    def test_the_players_own_settings_win(self):
        site, environment = self.start(GSK_RENDERER="opengl", WEBKIT_FORCE_COMPOSITING_MODE="1")
        self.assertEqual(environment.get("GSK_RENDERER"), "opengl")
        self.assertEqual(environment.get("WEBKIT_FORCE_COMPOSITING_MODE"), "1")
        self.assertNotIn("CAIRO_DEBUG", environment)
        self.assertNotIn("WEBKIT_SKIA_ENABLE_CPU_RENDERING", environment)
        self.assert_webgl_draws(site)

    def test_software_opengl_counts_as_no_gpu(self):
        site, environment = self.start(LIBGL_ALWAYS_SOFTWARE="1")
        self.assertEqual(environment.get("GSK_RENDERER"), "cairo")
        self.assertEqual(environment.get("CAIRO_DEBUG"), "xrender-version=-1")
        self.assert_webgl_draws(site)


if __name__ == "__main__":
    harness.main()
