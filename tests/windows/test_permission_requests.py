#!/usr/bin/python3
"""Permission requests (PermissionRequested): the game's page gets the client's own dialog
once per kind, one at a time, the answer kept in the profile; frames and other kinds are
refused without a dialog; the engine keeps only the states the client sets from the
answers file (what the page reads back) and shows no prompt of its own."""

import json
import os

import harness
from harness import GAME, wait_until

ANSWERS = "permission-answers.json"


class PermissionRequests(harness.WineTest):
    def setUp(self):
        super().setUp()
        # Each test starts with no stored answer.
        harness.forget_profile_files(ANSWERS, "support.log", "support.old.log")

    def buttons(self, dialog):
        """The dialog's buttons, left to right, without their access keys' marks."""
        controls = [c for c in self.probe.ask(op="texts", hwnd=dialog)["controls"]
                    if c["class"] == "Button" and c["visible"] and c["text"]]
        return [c["text"].replace("&", "") for c in sorted(controls, key=lambda c: (c["top"], c["left"]))]

    def ask(self, client, hwnd, **command):
        after = client.last_n()
        self.probe.send(hwnd, op="permission", **command)
        return after

    def answered(self, client, after):
        return client.wait_entry("permission answered", after=after)

    def stored(self):
        folders = [f for f in harness.data_folders() if os.path.exists(os.path.join(f, ANSWERS))]
        if not folders:
            return {}
        with open(os.path.join(folders[0], ANSWERS), encoding="utf-8") as f:
            return json.load(f)

    def read(self, client, hwnd, kind, frame=None):
        """What the page reads for `kind` (Notification.permission, permissions.query())."""
        after = client.last_n()
        self.probe.send(hwnd, op="read_permission", kind=kind, **({"frame": frame} if frame else {}))
        return client.wait_entry("permission read", after=after)["state"]

    def test_the_player_answers_once_per_kind_and_the_answer_is_kept(self):
        client, hwnd = self.start_shown()
        pid = client.pid()
        # (kind, a word of its question, the button the player presses, the state the page
        # gets, what is kept, who answers the next request: the engine from the state the
        # client set from the answers file, or the client itself; what the page reads then)
        cases = (("notifications", "notifications", "Allow", "allow", "granted", "saved state", "granted"),
                 ("microphone", "microphone", "Don't allow", "deny", "denied", "saved state", "denied"),
                 # An allowed device stays the client's to judge each time (frames are refused).
                 ("clipboard_read", "copied", "Allow", "allow", "granted", "host", "default"))
        for kind, word, button, state, kept, again_by, reads in cases:
            with self.subTest(kind=kind, first="dialog"):
                self.assertEqual(self.read(client, hwnd, kind), "default")
                after = self.ask(client, hwnd, kind=kind)
                dialog = wait_until(lambda: next(iter(self.probe.dialogs(pid)), None), "the client's dialog")
                texts = self.probe.ask(op="texts", hwnd=dialog)
                shown = " ".join(c["text"] for c in texts["controls"])
                self.assertIn(word, shown.lower(), "the question names what the game asks for")
                self.assertEqual(self.buttons(dialog), ["Allow", "Don't allow"], "the buttons in the one order")
                owner = next(w["owner"] for w in self.probe.dialog_windows(pid) if w["hwnd"] == dialog)
                self.assertEqual(owner, hwnd, "the dialog belongs to the game's window")
                self.assertEqual([e for e in client.entries("permission answered") if e["n"] > after], [],
                                 "the page waits for the player")
                self.assertTrue(self.probe.ask(op="click", hwnd=dialog, text=button)["ok"])
                answer = self.answered(client, after)
                self.assertEqual((answer["state"], answer["by"], answer["saved_in_profile"]), (state, "host", False))
                self.assertEqual(self.stored().get(kind.replace("_", "-")), kept)
            with self.subTest(kind=kind, again="from the answers"):
                self.assertEqual(self.read(client, hwnd, kind), reads)
                after = self.ask(client, hwnd, kind=kind)
                answer = self.answered(client, after)
                self.assertEqual((answer["state"], answer["by"]), (state, again_by))
                self.assertEqual(self.probe.dialogs(pid), [], "no dialog the second time")
        self.close(client, hwnd)
        with self.subTest("a new start answers from the answers file, and the page reads them"):
            client, hwnd = self.start_shown()
            self.assertEqual([self.read(client, hwnd, kind) for kind in ("notifications", "microphone", "camera")],
                             ["granted", "denied", "default"])
            after = self.ask(client, hwnd, kind="notifications")
            self.assertEqual(self.answered(client, after)["state"], "allow")
            self.assertEqual(self.probe.dialogs(client.pid()), [])
            self.close(client, hwnd)
        with self.subTest("without the answers file the question comes back, however the engine kept them"):
            for folder in harness.data_folders():
                if os.path.exists(os.path.join(folder, ANSWERS)):
                    os.remove(os.path.join(folder, ANSWERS))
            client, hwnd = self.start_shown()
            self.assertEqual(self.read(client, hwnd, "notifications"), "default")
            self.ask(client, hwnd, kind="notifications")
            wait_until(lambda: next(iter(self.probe.dialogs(client.pid())), None), "the question again")
            self.close(client, hwnd)
        log = harness.support_log_text()
        self.assertRegex(log, r"(?m)^\S+Z permission notifications allowed by the player$")
        self.assertRegex(log, r"(?m)^\S+Z permission microphone refused by the player$")

    def test_one_question_at_a_time_and_none_once_the_window_is_gone(self):
        client, hwnd = self.start_shown()
        pid = client.pid()
        first = self.ask(client, hwnd, kind="notifications")
        dialog = wait_until(lambda: next(iter(self.probe.dialogs(pid)), None), "the first question")
        second = self.ask(client, hwnd, kind="microphone")
        client.wait_entry("permission request", lambda e: e["kind"] == "microphone", after=second)
        self.assertEqual(self.probe.dialogs(pid), [dialog], "the second question waits for the first")
        # The player closes the game with the question open: the question goes with the
        # window, and the one that waited is refused without a dialog of nobody's.
        self.assertTrue(self.probe.ask(op="close", hwnd=hwnd)["ok"])
        status, lines = client.wait_exit()
        self.assertEqual((status, lines), (0, []))
        answers = {e["kind"]: e["state"] for e in client.entries("permission answered") if e["n"] > first}
        self.assertEqual(answers, {"notifications": "deny", "microphone": "deny"})
        self.assertEqual(self.stored(), {}, "nothing kept: the player answered nothing")
        log = harness.support_log_text()
        self.assertIn("microphone refused for %s: the window closed before the player answered" % GAME.rstrip("/"),
                      log)

    def test_frames_and_kinds_a_game_has_no_use_for_are_refused_without_a_dialog(self):
        client, hwnd = self.start_shown()
        pid = client.pid()
        for name, source in (("ad", "https://ads.example/frame.html"), ("own", GAME + "frame.html")):
            after = client.last_n()
            self.probe.send(hwnd, op="frame", name=name, source=source)
            client.wait_entry("frame.add_PermissionRequested", lambda e, n=name: e["frame"] == n, after=after)
        # (request, who answers: the client's frame guard in the frame itself, the frame's
        # handler or the web view's)
        cases = [
            ({"kind": "microphone", "frame": "ad"}, "guard"),
            ({"kind": "notifications", "frame": "ad"}, "guard"),
            ({"kind": "notifications", "frame": "own"}, "guard"),
            ({"kind": "camera", "frame": "own"}, "guard"),
            ({"kind": "clipboard_read", "frame": "own"}, "guard"),
            ({"kind": "automatic_downloads", "frame": "ad"}, "frame"),
            ({"kind": "automatic_downloads", "frame": "own"}, "frame"),
            ({"kind": "geolocation", "frame": "own"}, "frame"),
            ({"kind": "geolocation"}, "top"),
            ({"kind": "sensors"}, "top"),
            ({"kind": "midi"}, "top"),
        ]
        for command, where in cases:
            with self.subTest(**command):
                after = self.ask(client, hwnd, **command)
                answer = self.answered(client, after)
                if where == "guard":
                    self.assertEqual((answer["state"], answer["by"]), ("deny", "page script"),
                                     "refused in the frame, before the engine hears of it")
                    self.assertEqual(self.read(client, hwnd, command["kind"], command["frame"]), "denied")
                else:
                    self.assertEqual((answer["state"], answer["by"], answer["saved_in_profile"]),
                                     ("deny", "host", False))
                    self.assertEqual(answer["handled"], where == "frame", "a frame's request stops at its frame")
                self.assertEqual(self.probe.dialogs(pid), [])
        self.assertEqual(self.stored(), {}, "nothing kept for a refusal the player never saw")
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
