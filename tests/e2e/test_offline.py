#!/usr/bin/python3
"""An unreachable game site: the window shows the client's own page with the artwork instead
of the engine's error page, which takes F11 and Alt+Enter, and loads the game by itself once
the site answers; a certificate from an unknown authority counts as unreachable; a document
with an opaque origin, as the offline page has, gets no built-in command; F5 there tries the
site at once."""

import os
import re
import subprocess
import sys
import time
import unittest

import harness

ARTWORK = os.path.join(harness.ROOT, "icons", "128x128.png")


class Artwork:
    """Finds the 128 x 128 artwork, drawn at its natural size, in a screenshot."""

    def __init__(self):
        self.width, self.height, self.rgba = harness.png_rgba(ARTWORK)
        # Fully opaque pixels come out exactly as stored; blended edges are left out of the comparison.
        self.opaque = [(x, y, self.rgba[(y * self.width + x) * 4:(y * self.width + x) * 4 + 3])
                       for y in range(self.height) for x in range(self.width)
                       if self.rgba[(y * self.width + x) * 4 + 3] == 255]
        # A run of opaque pixels in the middle row to search for first.
        self.key_y = self.height // 2
        row = [x for x, y, _ in self.opaque if y == self.key_y]
        self.key_x = next(x for x in row if all(x + i in row for i in range(12)))
        self.key = [self.pixel(self.key_x + i, self.key_y) for i in range(12)]

    def pixel(self, x, y):
        at = (y * self.width + x) * 4
        return self.rgba[at:at + 3]

    def find(self, session, window):
        """The artwork's top-left corner on the window, or None when it is not shown."""
        width, height, stride, pixels, (r, g, b) = harness.screenshot(session, window)

        def pattern_pixel(rgb):
            cell = [b"."] * 4
            cell[r], cell[g], cell[b] = (re.escape(bytes([rgb[0]])), re.escape(bytes([rgb[1]])),
                                         re.escape(bytes([rgb[2]])))
            return b"".join(cell)

        pattern = re.compile(b"".join(pattern_pixel(rgb) for rgb in self.key), re.DOTALL)
        for match in pattern.finditer(pixels):
            y0 = match.start() // stride - self.key_y
            x0 = (match.start() % stride) // 4 - self.key_x
            if x0 < 0 or y0 < 0 or x0 + self.width > width or y0 + self.height > height:
                continue
            if all(self._close(pixels, (y0 + y) * stride + (x0 + x) * 4, (r, g, b), rgb)
                   for x, y, rgb in self.opaque):
                return x0, y0
        return None

    @staticmethod
    def _close(pixels, at, offsets, rgb):
        return all(abs(pixels[at + offsets[c]] - rgb[c]) <= 2 for c in range(3))


ARTWORK_FINDER = None


def artwork_shown(session, window):
    global ARTWORK_FINDER
    if ARTWORK_FINDER is None:
        ARTWORK_FINDER = Artwork()
    return ARTWORK_FINDER.find(session, window)


def start_untrusted_site(session):
    """An HTTPS server for the game site's names whose certificate comes from an authority
    nobody trusts. Returns its request log."""
    certs = os.path.join(session.dir, "untrusted-certs")
    subprocess.run(["sh", os.path.join(harness.ROOT, "tests", "site", "make_certs.sh"), certs] + harness.HOST_NAMES +
                   ["127.0.0.1"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    root = os.path.join(session.dir, "www-untrusted")
    os.makedirs(root)
    with open(os.path.join(root, "index.html"), "w") as f:
        f.write("<!doctype html><title>impostor</title><p>not the game</p>\n")
    log = os.path.join(session.dir, "log-untrusted.jsonl")
    process = harness.Process([sys.executable, os.path.join(harness.ROOT, "tests", "site", "server.py"),
                               "--port", "443", "--cert", os.path.join(certs, "site.pem"),
                               "--key", os.path.join(certs, "site.key"), "--root", root, "--log", log],
                              stdout=subprocess.PIPE)
    session.processes.append(process)
    line = process.popen.stdout.readline().decode()
    if not line.startswith("READY"):
        raise RuntimeError("the untrusted site did not start: %r" % line)
    return process, log


OPAQUE_PAGE = """<!doctype html>
<meta charset="utf-8">
<title>opaque origin</title>
<script>
  function report(body) { return fetch("/__report", { method: "POST", body: JSON.stringify(body) }); }
  var shell = window.__SHELL__;
  shell.core.invoke("plugin:app|version").then(
    function (version) { report({ event: "opaque", origin: self.origin, version: version }); },
    function (error) { report({ event: "opaque", origin: self.origin, error: String(error) }); });
</script>
"""


class OfflinePage(unittest.TestCase):
    def test_the_offline_page_stands_in_until_the_site_answers_then_the_game_loads(self):
        session = harness.Session(self)
        session.start_client()
        window = session.main_window(timeout=60)
        place = session.wait_until(lambda: artwork_shown(session, window), timeout=60,
                                   what="the offline page with the artwork")
        self.assertEqual(session.client_windows(), [window], "the offline page is shown in the one window")
        self.assertEqual(session.title(window), "Quillabront")

        # Nobody asks for it: the retries find the site once it is there.
        site = session.site()
        first = site.wait_load(timeout=120)
        self.assertEqual(first["href"], "https://play.quillabront.com/")
        self.assertEqual(first["shell"], "object")
        session.wait_until(lambda: artwork_shown(session, window) is None, timeout=30,
                           what="the game to replace the offline page at %s" % (place,))
        self.assertEqual(session.client_windows(), [window])

    def test_f11_and_alt_enter_work_on_the_offline_page(self):
        session = harness.Session(self)
        session.start_client()
        window = session.main_window(timeout=60)
        session.wait_until(lambda: artwork_shown(session, window), timeout=60, what="the offline page with the artwork")
        self.assertIn("MAXIMIZED_VERT", session.wm_state(window))
        for keys in ("F11", "alt+Return"):
            with self.subTest(keys=keys):
                session.key(window, keys)
                session.wait_until(lambda: "FULLSCREEN" in session.wm_state(window), timeout=10,
                                   what="%s to take the offline page's window to fullscreen" % keys)
                session.key(window, keys)
                session.wait_until(lambda: "FULLSCREEN" not in session.wm_state(window), timeout=10,
                                   what="%s to bring the window back" % keys)
                self.assertIn("MAXIMIZED_VERT", session.wm_state(window), "maximized again, as before")
        # The window manager says "maximized" before the page has drawn at that size again.
        session.wait_until(lambda: artwork_shown(session, window), timeout=10, what="the offline page, still shown")

    def test_f5_on_the_offline_page_tries_the_site_at_once(self):
        session = harness.Session(self)
        session.start_client()
        window = session.main_window(timeout=60)
        log = os.path.join(session.home, ".local", "state", "com.quillabront.desktop", "support.log")

        def lines(event):
            if not os.path.exists(log):
                return []
            with open(log, encoding="utf-8") as f:
                return [line for line in f.read().splitlines() if line.split(" ")[1:2] == [event]]

        # Four failures in a row: the next automatic attempt is 16 s away.
        session.wait_until(lambda: len(lines("load-error")) >= 4, timeout=60, what="four failed loads")
        self.assertTrue(lines("load-error")[3].endswith("; trying again in 16 s"), lines("load-error"))
        session.wait_until(lambda: artwork_shown(session, window), timeout=30, what="the offline page")
        site = session.site()
        pressed = time.monotonic()
        session.key(window, "F5")
        first = site.wait_load(timeout=30)
        self.assertLess(time.monotonic() - pressed, 12, "F5 tried the site, not the next automatic attempt")
        self.assertEqual(first["href"], "https://play.quillabront.com/")
        self.assertEqual(len(lines("load-error")), 4, "no failure after the site answered")
        self.assertIn("by the player: https://play.quillabront.com/", [l.split(" ", 2)[2] for l in lines("reload")])

    def test_a_certificate_from_an_unknown_authority_counts_as_unreachable(self):
        session = harness.Session(self)
        impostor, log = start_untrusted_site(session)
        session.start_client()
        window = session.main_window(timeout=60)
        session.wait_until(lambda: artwork_shown(session, window), timeout=60,
                           what="the offline page with the artwork")
        with open(log) as f:
            self.assertEqual(f.read(), "", "no request may travel over a connection the client does not trust")

        # The retries go on, and reach the real site once it serves a trusted certificate.
        impostor.stop()
        site = session.site()
        first = site.wait_load(timeout=120)
        self.assertEqual(first["href"], "https://play.quillabront.com/")

    def test_a_document_with_an_opaque_origin_gets_no_built_in_command(self):
        site, _ = harness.Session(self).open_game()
        # The game itself is granted the command.
        self.assertEqual(harness.invoke(site, "plugin:app|version"), {"ok": "0.7.6"})

        # A sandboxed document has an opaque origin, as the offline page (based on about:blank) has.
        with open(os.path.join(site.root, "opaque.html"), "w") as f:
            f.write(OPAQUE_PAGE)
        with open(os.path.join(site.root, "opaque.html.headers"), "w") as f:
            f.write("Content-Security-Policy: sandbox allow-scripts\n")
        site.run_js("setTimeout(function () { location.href = '/opaque.html'; }, 100); true")
        answer = site.wait_for(lambda body: body.get("event") == "opaque", timeout=60, what="the opaque page's call")
        self.assertEqual(answer["origin"], "null")
        self.assertEqual(answer.get("error"), "Command plugin:app|version not allowed by ACL", answer)


if __name__ == "__main__":
    harness.main()
