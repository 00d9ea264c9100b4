#!/usr/bin/python3
"""The client on Wayland (headless sway): one toplevel with the application's id and title,
the six kept keys behave as on X11, and closing the window ends the client with status 0.
(F11, Alt+Enter and the permission checks on Wayland are behaviour rows.)"""

import json
import unittest

import harness
import wayland

from harness import MIRRORED


class Wayland(unittest.TestCase):
    def test_the_client_on_a_wayland_desktop(self):
        session = wayland.Session(self)
        site = session.site()
        client = session.start_client()
        view = session.main_view(timeout=90)
        first = site.wait_load(timeout=60)
        self.assertEqual(first["href"], "https://play.quillabront.com/")

        with self.subTest("one toplevel, named"):
            self.assertEqual(len(session.client_views()), 1, session.toplevels())
            self.assertEqual(view["app_id"], wayland.APP_ID)
            self.assertEqual(view["name"], "Quillabront")
            self.assertEqual(view.get("shell"), "xdg_shell", "a native Wayland window, not Xwayland")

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
