#!/usr/bin/python3
"""The rendering the client picks from the machine: GTK's cairo renderer and a web view
that never composites where there is no GPU (as under Xvfb here, unless the machine has
a render node), the player's own settings winning, and WebGL working either way."""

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
        session.main_window()
        site.wait_load()
        environment = session.wait_until(lambda: web_process_environment(client.pid), what="the web process")
        return site, environment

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
        else:
            self.assertEqual(environment.get("GSK_RENDERER"), "cairo")
        self.assert_webgl_draws(site)

    def test_the_players_own_settings_win(self):
        site, environment = self.start(GSK_RENDERER="opengl", WEBKIT_FORCE_COMPOSITING_MODE="1")
        self.assertEqual(environment.get("GSK_RENDERER"), "opengl")
        self.assertEqual(environment.get("WEBKIT_FORCE_COMPOSITING_MODE"), "1")
        self.assert_webgl_draws(site)

    def test_software_opengl_counts_as_no_gpu(self):
        site, environment = self.start(LIBGL_ALWAYS_SOFTWARE="1")
        self.assertEqual(environment.get("GSK_RENDERER"), "cairo")
        self.assert_webgl_draws(site)


if __name__ == "__main__":
    harness.main()
