#!/usr/bin/python3
"""The page start-up script in the real client: mirrored keys across restarts, and the
script's timing. (Its fullscreen keys and the command's answers are behaviour rows.)"""


import harness

from harness import MIRRORED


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
