#!/usr/bin/python3
"""What the client sets up before the first navigation: its scripts (a top-document-only
one as its own text behind a guard) and the message handler; and DPI awareness before COM
and any window."""

import os

import harness
from harness import GAME


class SetUpOrder(harness.WineTest):
    def test_scripts_and_message_handler_are_in_place_before_the_first_navigation(self):
        client, hwnd = self.start_shown()
        log = client.log()
        first_navigation = next(e for e in log if e["what"] == "Navigate")
        self.assertEqual(first_navigation["uri"], GAME)
        before = [e for e in log if e["n"] < first_navigation["n"]]
        scripts = [e for e in before if e["what"] == "AddScriptToExecuteOnDocumentCreated"]
        completed = {e["id"] for e in before if e["what"] == "AddScriptToExecuteOnDocumentCreated completed"}
        self.assertEqual(len(scripts), 3, "the bridge, the page start-up script and the drop guard")
        self.assertEqual({s["id"] for s in scripts}, completed, "each script confirmed before navigating")
        self.assertIn("__SHELL__", scripts[0]["text"], "the bridge comes first")
        self.assertIn("__bak_", scripts[1]["text"], "then the page start-up script")
        # Meant for the top document only, it keeps its own text (no block around it, which
        # would change its let, const, class and "use strict"): one guard statement first,
        # on its first line, that ends it in frames.
        with open(os.path.join(harness.ROOT, "src", "page-start-up-script", "page_start_up_script.js"),
                  encoding="utf-8") as f:
            source = f.read()
        self.assertTrue(scripts[1]["text"].endswith(source), "the script's text as written")
        guard = scripts[1]["text"][:-len(source)]
        self.assertTrue(guard.startswith("if (window !== window.top) {"), guard)
        self.assertNotIn("\n", guard, "its lines stay where they are")
        self.assertIn("dataTransfer", scripts[2]["text"], "then the drop guard")
        self.assertIn("add_WebMessageReceived", [e["what"] for e in before])
        self.assertNotIn("add_WebResourceRequested", [e["what"] for e in log], "no request-based bridge")
        document = client.entries("document")[0]
        self.assertEqual(document["uri"], GAME)
        self.assertEqual(document["scripts"], [s["id"] for s in scripts], "the first document gets every script")
        self.assertEqual(client.entries("not implemented"), [], "the stand-in covers what the client calls")
        self.close(client, hwnd)

    def test_dpi_awareness_comes_before_com_and_any_window(self):
        client, hwnd = self.start_shown()
        log = client.log()
        watched = next(e for e in log if e["what"] == "watching imports")
        self.assertTrue(all(watched[f] for f in ("SetProcessDpiAwarenessContext", "CoInitializeEx",
                                                 "CreateWindowExW")), watched)
        first = {e["function"]: e["n"] for e in log if e["what"] == "first call"}
        self.assertLess(first["SetProcessDpiAwarenessContext"], first["CoInitializeEx"])
        self.assertLess(first["SetProcessDpiAwarenessContext"], first["CreateWindowExW"])
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
