#!/usr/bin/python3
"""The permission set in the real client: what the game site's pages may call of the
host's built-in commands, what they may not, and that pages and frames of any other
origin get none of them while the application command stays open to all."""

import json

import harness

GAME = "https://play.quillabront.com"
OTHER_LOCAL_PORT = "https://play.quillabront.com:8443/"
FRAME = "https://other.example:8443/frame.html"

# Granted to the game site in the main window; a page of any other origin gets none.
GRANTED_SAMPLE = [
    ("plugin:window|is_fullscreen", {}),
    ("plugin:window|set_fullscreen", {"value": True}),
    ("plugin:window|title", {}),
    ("plugin:event|listen", {"event": "probe", "handler": 1}),
    ("plugin:event|emit", {"event": "probe"}),
    ("plugin:app|name", {}),
    ("plugin:path|basename", {"path": "/a/b.txt"}),
]


def refusal(command):
    return {"error": "Command %s not allowed by ACL" % command}


class Permissions(harness.GameTest):
    def test_the_game_page_may_call_granted_built_in_commands(self):
        self.assertEqual(self.invoke("plugin:window|is_fullscreen"), {"ok": False})
        self.assertEqual(self.invoke("plugin:window|set_fullscreen", {"value": True}), {"ok": None})
        self.session.wait_until(self.fullscreen, what="set_fullscreen to make the window fullscreen")
        self.assertEqual(self.invoke("plugin:window|is_fullscreen"), {"ok": True})

        # Queries answer from the real window.
        self.assertEqual(self.invoke("plugin:window|title"), {"ok": "Quillabront"})
        self.assertEqual(self.invoke("plugin:window|get_all_windows"), {"ok": ["main"]})
        inner = self.invoke("plugin:window|inner_size")["ok"]
        self.assertEqual((inner["width"], inner["height"]), self.session.size(self.window))
        self.assertEqual(self.invoke("plugin:webview|webview_size"), {"ok": inner})
        self.assertEqual(self.invoke("plugin:path|join", {"paths": ["saves", "..", "slot1"]}), {"ok": "slot1"})
        # Bad arguments are the command's own error, not a refusal.
        self.assertEqual(self.invoke("plugin:window|set_fullscreen", {"value": "no"}),
                         {"error": "set_fullscreen: argument \"value\" must be a boolean"})
        # Granted but not offered by the shell: answered as a command that does not exist.
        for command in ["plugin:path|resolve_directory", "plugin:webview|internal_toggle_devtools", "plugin:menu|new"]:
            self.assertEqual(self.invoke(command, {}), {"error": "Command %s not found" % command})

        # An event the page listens for comes back when the page emits it; an unlistened
        # handler gets nothing. Deliveries of one emit run in listener order, so by the
        # time the later listener hears the event, the removed earlier one would have too.
        heard = self.site.run_js("""
            new Promise(function (resolve, reject) {
              var shell = window.__SHELL__, removedHeard = 0;
              shell.event.listen("e2e-ping", function () { removedHeard++; })
                .then(function (unlisten) { return unlisten(); })
                .then(function () {
                  return shell.event.listen("e2e-ping", function (e) {
                    resolve({event: e.event, payload: e.payload, id: typeof e.id, removedHeard: removedHeard});
                  });
                })
                .then(function () { return shell.event.emit("e2e-ping", {n: 42, text: "é\\"</script>"}); })
                .catch(reject);
            })""")
        self.assertEqual(heard.get("result"),
                         {"event": "e2e-ping", "payload": {"n": 42, "text": "é\"</script>"}, "id": "number",
                          "removedHeard": 0}, heard)
        # The raw call answers the listener's id.
        listened = self.invoke("plugin:event|listen", {"event": "e2e-raw", "handler": 99})
        self.assertIsInstance(listened.get("ok"), int, listened)

        self.assertEqual(self.invoke("plugin:window|set_fullscreen", {"value": False}), {"ok": None})
        self.session.wait_until(lambda: not self.fullscreen(), what="set_fullscreen to leave fullscreen")

    def test_refused_commands_name_themselves_and_change_nothing(self):
        for command, args in [("plugin:window|close", {}), ("plugin:window|set_title", {"title": "Taken over"}),
                              ("plugin:window|set_title", {}), ("plugin:window|minimize", {}),
                              ("plugin:window|set_size", {"type": "Physical", "data": {"width": 10, "height": 10}}),
                              ("plugin:webview|set_webview_zoom", {"value": 3}), ("plugin:nothing|here", {})]:
            self.assertEqual(self.invoke(command, args), refusal(command))
        self.assertIsNone(self.client.popen.poll(), "the client is still running")
        self.assertEqual(self.session.client_windows(), [self.window])
        self.assertEqual(self.session.title(self.window), "Quillabront")
        # The bridge goes on working for the next call.
        self.assertEqual(self.invoke("plugin:window|title"), {"ok": "Quillabront"})

    def test_another_origin_in_the_main_window_gets_no_built_in_command(self):
        other = self.session.site(port=8443, name="other")
        self.site.run_js("setTimeout(function () { location.href = %s; }, 50); true" % json.dumps(OTHER_LOCAL_PORT))
        load = other.wait_load()
        self.assertEqual(load["href"], OTHER_LOCAL_PORT)
        self.assertEqual(load["shell"], "object", "the page still has the host's global script API object")

        for command, args in GRANTED_SAMPLE:
            self.assertEqual(self.invoke(command, args, site=other), refusal(command))
        self.assertFalse(self.fullscreen(), "the refused set_fullscreen changed nothing")

        # The application command is not subject to the permission set.
        self.assertEqual(self.invoke("toggle_fullscreen", site=other), {"ok": None})
        self.session.wait_until(self.fullscreen, what="toggle_fullscreen from the other origin")

    def test_a_frame_of_another_origin_is_judged_by_its_own_origin(self):
        other = self.session.site(port=8443, name="other")
        self.site.run_js("var frame = document.createElement('iframe'); frame.src = %s;"
                         "document.body.appendChild(frame); true" % json.dumps(FRAME))
        load = other.wait_load()
        self.assertEqual(load["href"], FRAME)
        self.assertEqual(load["shell"], "object", "frames get the host's global script API object too")

        # other.run_js runs in the frame, the only open document of that site.
        for command, args in GRANTED_SAMPLE[:3]:
            self.assertEqual(self.invoke(command, args, site=other), refusal(command))
        self.assertFalse(self.fullscreen())
        # The game's top page, holding that frame, is admitted as before.
        self.assertEqual(self.invoke("plugin:window|title"), {"ok": "Quillabront"})
        self.assertEqual(self.invoke("plugin:window|is_fullscreen"), {"ok": False})
        # And the frame, too, may call the application command.
        self.assertEqual(self.invoke("toggle_fullscreen", site=other), {"ok": None})
        self.session.wait_until(self.fullscreen, what="toggle_fullscreen from the frame")


if __name__ == "__main__":
    harness.main()
