#!/usr/bin/python3
"""The rendering the client picks from the machine: GTK's cairo renderer, painting frames
without XRender, and a web view painting on the CPU without compositing where there is no
GPU (as under Xvfb here, unless the machine has a render node), until a page's frames fall
behind the display and WebKit's compositing takes over; the player's own settings winning,
changes reaching the screen, and WebGL working either way."""

import glob
import os
import time
import unittest

import harness
import processes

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


# Animates a canvas while each frame takes the main thread about 45 ms: behind a 60 Hz
# display on any machine, as a heavy game falls behind on a slow or busy one.
SLOW_GAME = """(function () {
  var canvas = document.createElement("canvas");
  canvas.width = 640; canvas.height = 360;
  canvas.style.cssText = "position: fixed; left: 0; top: 0";
  document.body.appendChild(canvas);
  var context = canvas.getContext("2d"), tick = 0;
  window.slowGameFrames = 0;
  function frame() {
    var until = performance.now() + 45;
    while (performance.now() < until) {}
    context.fillStyle = "hsl(" + (tick++ * 7 % 360) + ",70%,50%)";
    context.fillRect(0, 0, 640, 360);
    window.slowGameFrames++;
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);
  return true;
})()"""


def web_process_pid(client_pid):
    """The client's web process, found among the processes of the client's session (the
    sandbox re-parents it away from the client)."""
    for pid, name, fields in processes.running():
        if int(fields[3]) == client_pid and name.startswith("WebKitWebProces"):
            return pid
    return None


def web_process_environment(client_pid):
    """The environment the client's web process started with."""
    pid = web_process_pid(client_pid)
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            pairs = f.read().split(b"\0")
    except (OSError, TypeError):
        return None
    return dict(p.decode(errors="replace").split("=", 1) for p in pairs if b"=" in p)


def composites(client_pid):
    """Whether the web process runs WebKit's compositor (a thread named ...Compositor; Linux
    keeps the last 15 characters of the name WebKit gives it)."""
    pid = web_process_pid(client_pid)
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except (OSError, TypeError):
        return None
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                if f.read().strip().endswith("Compositor"):
                    return True
        except OSError:
            continue
    return False


class Rendering(unittest.TestCase):
    def start(self, **variables):
        session = harness.Session(self)
        session.env.update(variables)
        site = session.site()
        client = session.start_client()
        window = session.main_window()
        site.wait_load()
        environment = session.wait_until(lambda: web_process_environment(client.pid), what="the web process")
        self.session, self.window, self.client = session, window, client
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
            self.assertIs(composites(self.client.pid), False, "a still page started with compositing")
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

    @unittest.skipIf(machine_has_gpu(), "a machine with a GPU keeps WebKit's defaults")
    def test_a_game_that_falls_behind_gets_compositing(self):
        site, _ = self.start()
        self.assertIs(composites(self.client.pid), False)
        answer = site.run_js(SLOW_GAME)
        self.assertNotIn("error", answer, answer)
        # A steady second behind, then WebKit's own time to enter compositing.
        self.session.wait_until(lambda: composites(self.client.pid), timeout=40, what="compositing to take over")
        before = site.run_js("window.slowGameFrames")["result"]
        self.session.wait_until(lambda: site.run_js("window.slowGameFrames")["result"] > before + 5,
                                what="the game to go on drawing")
        self.assert_changes_reach_the_screen(site)
        self.assert_webgl_draws(site)

    def test_the_players_own_settings_win(self):
        site, environment = self.start(GSK_RENDERER="opengl", WEBKIT_FORCE_COMPOSITING_MODE="1",
                                       WEBKIT_SKIA_ENABLE_CPU_RENDERING="0")
        self.assertEqual(environment.get("GSK_RENDERER"), "opengl")
        self.assertEqual(environment.get("WEBKIT_FORCE_COMPOSITING_MODE"), "1")
        self.assertEqual(environment.get("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), "0")
        self.assertNotIn("CAIRO_DEBUG", environment)
        self.session.wait_until(lambda: composites(self.client.pid), what="the compositing the player asked for")
        self.assert_webgl_draws(site)

    def test_the_players_compositing_off_wins_over_the_switch(self):
        site, environment = self.start(WEBKIT_DISABLE_COMPOSITING_MODE="1")
        if not machine_has_gpu():
            self.assertEqual(environment.get("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), "1")
        site.run_js(SLOW_GAME)
        time.sleep(8)
        self.assertIs(composites(self.client.pid), False)

    def test_software_opengl_counts_as_no_gpu(self):
        site, environment = self.start(LIBGL_ALWAYS_SOFTWARE="1")
        self.assertEqual(environment.get("GSK_RENDERER"), "cairo")
        self.assertEqual(environment.get("CAIRO_DEBUG"), "xrender-version=-1")
        self.assert_webgl_draws(site)


if __name__ == "__main__":
    harness.main()
