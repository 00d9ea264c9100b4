#!/usr/bin/python3
"""The client on Wayland (headless sway): one toplevel with the application's id and title,
F11 and Alt+Enter flip fullscreen, the permission checks and the six kept keys behave as on
X11, and closing the window ends the client with status 0."""

import json
import time
import unittest

import harness
import wayland

from harness import MIRRORED

FRAME = "https://other.example:8443/frame.html"


def press(session, site, keys):
    """Presses keys with wtype until the page has seen them. A fresh virtual keyboard's first
    key can be lost while the compositor takes its key map; one the page saw is never
    pressed again, so a toggle never runs twice."""
    seen = site.run_js(harness.COUNT_KEYS)["result"]
    for _ in range(3):
        session.keys(*keys)
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            if site.run_js(harness.COUNT_KEYS)["result"] > seen:
                return
            time.sleep(0.1)
    raise AssertionError("the page never got the keys %s" % keys)


class Wayland(unittest.TestCase):
    def test_the_client_on_a_wayland_desktop(self):
        session = wayland.Session(self)
        site = session.site()
        other = session.site(port=8443, name="other")
        client = session.start_client()
        view = session.main_view(timeout=90)
        first = site.wait_load(timeout=60)
        self.assertEqual(first["href"], "https://play.quillabront.com/")

        with self.subTest("one toplevel, named"):
            self.assertEqual(len(session.client_views()), 1, session.toplevels())
            self.assertEqual(view["app_id"], wayland.APP_ID)
            self.assertEqual(view["name"], "Quillabront")
            self.assertEqual(view.get("shell"), "xdg_shell", "a native Wayland window, not Xwayland")

        with self.subTest("F11 and Alt+Enter"):
            for keys in [["-k", "F11"], ["-M", "alt", "-k", "Return", "-m", "alt"]]:
                press(session, site, keys)
                session.wait_until(session.fullscreen, what="%s to enter fullscreen" % keys)
                self.assertEqual(harness.invoke(site, "plugin:window|is_fullscreen"), {"ok": True})
                press(session, site, keys)
                session.wait_until(lambda: not session.fullscreen(), what="%s to leave fullscreen" % keys)
                self.assertEqual(harness.invoke(site, "plugin:window|is_fullscreen"), {"ok": False})

        with self.subTest("permission checks"):
            self.assertEqual(harness.invoke(site, "plugin:window|title"), {"ok": "Quillabront"})
            self.assertEqual(harness.invoke(site, "plugin:window|set_title", {"title": "Taken over"}),
                             {"error": "Command plugin:window|set_title not allowed by ACL"})
            self.assertEqual(harness.invoke(site, "Toggle_fullscreen"), {"error": "Command Toggle_fullscreen not found"})
            site.run_js("var frame = document.createElement('iframe'); frame.src = %s;"
                        "document.body.appendChild(frame); true" % json.dumps(FRAME))
            self.assertEqual(other.wait_load()["href"], FRAME)
            for command in ["plugin:window|is_fullscreen", "plugin:window|title"]:
                self.assertEqual(harness.invoke(other, command), {"error": "Command %s not allowed by ACL" % command})
            self.assertEqual(harness.invoke(other, "toggle_fullscreen"), {"ok": None})
            session.wait_until(session.fullscreen, what="toggle_fullscreen from the frame")
            self.assertEqual(harness.invoke(site, "toggle_fullscreen"), {"ok": None})
            session.wait_until(lambda: not session.fullscreen(), what="toggle_fullscreen from the game")

        with self.subTest("the six keys across a restart, and closing"):
            values = {key: "%s value; = \"é\" %d" % (key, i) for i, key in enumerate(MIRRORED)}
            code = "".join("localStorage.setItem(%s, %s);" % (json.dumps(k), json.dumps(v)) for k, v in values.items())
            site.run_js(code + "localStorage.clear(); localStorage.length")
            session.close_client_window()
            self.assertEqual(client.wait(timeout=30), 0)

            client = session.start_client()
            session.main_view(timeout=90)
            second = site.wait_load(2, timeout=60)
            self.assertEqual(second["firstScriptSaw"]["storage"], values)
            session.close_client_window()
            self.assertEqual(client.wait(timeout=30), 0)


if __name__ == "__main__":
    harness.main()
