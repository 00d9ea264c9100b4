#!/usr/bin/python3
"""The bridge's host side: built-in calls judged by the sender's Source, frames answered
alone, frames inside frames, and calls the host cannot read."""

import json

import harness
from harness import GAME


class Bridge(harness.WineTest):
    def test_built_in_calls_are_judged_by_the_senders_source(self):
        client, hwnd = self.start_shown()
        version = {"cmd": "plugin:app|version", "args": {}}
        refused = "Command plugin:app|version not allowed by ACL"
        cases = [
            (GAME, True),
            (GAME + "some/page?x=1#y", True),
            ("https://play.quillabront.com:8443/", False),
            ("http://play.quillabront.com/", False),
            ("https://evil.example/", False),
            ("https://play.quillabront.com.evil.example/", False),
            ("about:blank", False),
            ("data:text/html,hello", False),
        ]
        for number, (source, admitted) in enumerate(cases, start=1):
            with self.subTest(source=source):
                answers = self.call(client, hwnd, source, dict(version, id=number))
                expected = {"id": number, "ok": True, "result": "0.7.6"} if admitted else \
                    {"id": number, "ok": False, "error": refused}
                self.assertEqual(answers, [dict(expected, to="top", frame=None)])
        with self.subTest("application commands are open to all; unknown ones are not found"):
            answers = self.call(client, hwnd, "https://evil.example/", {"id": 50, "cmd": "nope", "args": {}})
            self.assertEqual(answers, [{"id": 50, "ok": False, "error": "Command nope not found",
                                        "to": "top", "frame": None}])
        for number, source in ((51, None), (53, ""), (54, "not a URL")):
            with self.subTest("a sender the engine does not name is refused", source=source):
                answers = self.call(client, hwnd, source, dict(version, id=number))
                self.assertTrue(answers, "an error answer")
                self.assertFalse(any(a["ok"] for a in answers), answers)
        with self.subTest("a message that is not a string is never dispatched"):
            answers = self.call(client, hwnd, GAME, dict(version, id=52), as_json=True)
            self.assertTrue(answers, "an error answer")
        self.assertFalse(any(a["ok"] for a in answers), answers)
        self.close(client, hwnd)

    def test_frames_are_answered_alone_and_get_no_built_in_command(self):
        # The engine names a frame's address, not its origin, and hides whether it is
        # sandboxed: every frame is judged "null", the game's own included.
        client, hwnd = self.start_shown()
        refused = "Command plugin:app|version not allowed by ACL"
        cases = [("foreign", "https://evil.example/frame.html"), ("game", GAME + "frame.html")]
        for number, (name, source) in enumerate(cases, start=1):
            with self.subTest(frame=name):
                after = client.last_n()
                self.probe.send(hwnd, op="frame", name=name, source=source)
                client.wait_entry("frame.add_WebMessageReceived", lambda e: e["frame"] == name, after=after)
                answers = self.call(client, hwnd, source, {"id": number, "cmd": "plugin:app|version", "args": {}},
                                    frame=name)
                self.assertEqual(answers, [{"id": number, "ok": False, "error": refused, "to": "frame",
                                            "frame": name}], "answered to that frame only")
        with self.subTest("the frame's own application command"):
            answers = self.call(client, hwnd, GAME, {"id": 9, "cmd": "nope", "args": {}}, frame="game")
            self.assertEqual(answers, [{"id": 9, "ok": False, "error": "Command nope not found", "to": "frame",
                                        "frame": "game"}])
        self.close(client, hwnd)

    def test_frames_inside_frames_are_heard_only_where_the_runtime_shows_them(self):
        # Without ICoreWebView2Frame7 the engine never shows a frame inside a frame, and its
        # calls vanish; the page script then refuses them itself unless told otherwise.
        cases = [({}, True), ({"no_frame7": 1}, False)]
        for switches, heard in cases:
            with self.subTest(runtime="with ICoreWebView2Frame7" if heard else "older"):
                client, hwnd = self.start_shown(**switches)
                try:
                    after = client.last_n()
                    self.probe.send(hwnd, op="frame", name="outer", source=GAME + "outer.html")
                    client.wait_entry("frame.add_WebMessageReceived", lambda e: e["frame"] == "outer", after=after)
                    self.probe.send(hwnd, op="frame", name="inner", source=GAME + "inner.html", parent="outer")
                    client.wait_entry("frame", lambda e: e.get("frame") == "inner", after=after)
                    answers = self.call(client, hwnd, GAME + "inner.html", {"id": 7, "cmd": "nope", "args": {}},
                                        frame="inner")
                    told = [e for e in client.entries("AddScriptToExecuteOnDocumentCreated")
                            if e["text"].startswith('Object.defineProperty(window, "__SHELL_NESTED_FRAMES_HEARD__"')]
                    if heard:
                        self.assertEqual(answers, [{"id": 7, "ok": False, "error": "Command nope not found",
                                                    "to": "frame", "frame": "inner"}])
                        self.assertEqual(len(told), 1, "later documents are told their nested frames are heard")
                    else:
                        self.assertEqual(answers, [], "the older engine drops the call")
                        self.assertTrue(client.entries("nested frame message dropped"))
                        self.assertEqual(told, [], "nested frames keep refusing their calls")
                finally:
                    self.close(client, hwnd)

    def test_every_call_settles(self):
        client, hwnd = self.start_shown()
        big = "x" * (1024 * 1024)
        # (what, the call's text as the page's JSON.stringify writes it)
        cases = [
            ("over the size limit", '{"id":71,"cmd":"nope","args":{"text":"%s"}}' % big, 71),
            ("a lone surrogate in the arguments", '{"id":72,"cmd":"nope","args":{"text":"hi \\ud83d"}}', 72),
            ("a lone low surrogate", '{"id":73,"cmd":"nope","args":{"text":"\\udc00!"}}', 73),
        ]
        for name, text, number in cases:
            with self.subTest(name):
                after = client.last_n()
                self.probe.send(hwnd, op="message", source=GAME, text=text)
                answer = client.wait_entry("answer", after=after, timeout=10)
                self.assertEqual(json.loads(answer["text"])["id"], number, "answered under the call's id")
                self.assertFalse(json.loads(answer["text"])["ok"])
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
