#!/usr/bin/python3
"""The page start-up script and the fullscreen command in the real client: keys,
the command's answers, mirrored keys across restarts, and the script's timing."""


import harness

from harness import MIRRORED


class Fullscreen(harness.GameTest):
    def wait_fullscreen(self, on, what):
        self.session.wait_until(lambda: self.fullscreen() == on, what=what)

    def test_f11_and_alt_enter_flip_the_window(self):
        for keys in ["F11", "alt+Return", "shift+F11", "ctrl+alt+Return"]:
            self.session.key(self.window, keys)
            self.wait_fullscreen(True, "%s to enter fullscreen" % keys)
            self.session.key(self.window, keys)
            self.wait_fullscreen(False, "%s to leave fullscreen" % keys)
        # Plain Enter is left to the page. Once the page has seen it, any toggle it led to
        # has reached the host before the host answers the next call.
        seen = self.site.run_js(harness.COUNT_KEYS)["result"]
        self.session.key(self.window, "Return")
        self.session.wait_until(lambda: self.site.run_js(harness.COUNT_KEYS)["result"] > seen,
                                what="the page to see Enter")
        self.assertEqual(self.invoke("plugin:window|is_fullscreen"), {"ok": False})
        self.assertFalse(self.fullscreen())

    def test_the_command_answers_null_and_other_names_are_not_found(self):
        self.assertEqual(self.invoke("toggle_fullscreen", {"ignored": [1, 2]}), {"ok": None})
        self.wait_fullscreen(True, "the command to enter fullscreen")
        self.assertEqual(self.invoke("toggle_fullscreen"), {"ok": None})
        self.wait_fullscreen(False, "the command to leave fullscreen")

        for name in ["Toggle_fullscreen", "toggle_fullscreen ", "", "close"]:
            self.assertEqual(self.invoke(name), {"error": "Command %s not found" % name})
        self.assertFalse(self.fullscreen())


class MirroredKeys(harness.GameTest):
    def test_the_six_keys_survive_a_restart_after_local_storage_is_cleared(self):
        session, site, client, window = self.session, self.site, self.client, self.window
        values = {key: "%s value; = \"é\" %d" % (key, i) for i, key in enumerate(MIRRORED)}
        code = "".join("localStorage.setItem(%r, %s);" % (k, harness_json(v)) for k, v in values.items())
        site.run_js(code + "localStorage.setItem('unmirrored', 'x'); localStorage.clear(); localStorage.length")
        session.close_window(window)
        self.assertEqual(client.wait(timeout=20), 0)

        session.start_client()
        session.main_window()
        second = site.wait_load(2)
        # Restored before the page's own first script ran.
        self.assertEqual(second["firstScriptSaw"]["storage"], values)
        self.assertEqual(second["storage"], values)

    def test_the_script_runs_before_the_page_at_every_navigation_and_reload(self):
        site = self.site
        steps = [
            ("reload", "location.reload()"),
            ("navigation", "location.href = '/index.html?second'"),
            ("reload again", "location.reload()"),
        ]
        for number, (what, navigate) in enumerate(steps, start=2):
            # A stale flag, and a mirrored key lost without going through removeItem.
            site.run_js("localStorage.setItem('localGame', '1'); localStorage.setItem('roomCode', 'R%d');"
                        "delete localStorage.roomCode; setTimeout(function () { %s; }, 50); true"
                        % (number, navigate))
            load = site.wait_load(number)
            seen = load["firstScriptSaw"]["storage"]
            self.assertNotIn("localGame", seen, what)
            self.assertEqual(seen.get("roomCode"), "R%d" % number, what)
            self.assertEqual(load["firstScriptSaw"]["shell"], "object", what)


def harness_json(value):
    import json
    return json.dumps(value)


if __name__ == "__main__":
    harness.main()
