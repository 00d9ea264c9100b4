#!/usr/bin/python3
"""A page's new windows: none of the engine's own; http and https go to the default
browser, only when clicked, one for a flood."""

import time

import harness
from harness import OTHER_SITE, SHELL_EXECUTE, wait_until


class NewWindows(harness.WineTest):
    def test_new_windows_open_in_the_browser_only_when_clicked(self):
        client, hwnd = self.start_shown()
        self.probe.send(hwnd, op="frame", name="ad", source="https://ads.example/frame.html")
        # (request, what reaches the default browser)
        cases = [
            ({"uri": OTHER_SITE}, []),
            ({"uri": OTHER_SITE, "frame": "ad"}, []),
            ({"uri": OTHER_SITE, "user": True}, [OTHER_SITE]),
            ({"uri": OTHER_SITE, "user": True, "frame": "ad"}, [OTHER_SITE]),
            ({"uri": "mailto:someone@example.com", "user": True}, []),
            ({"uri": "some-app://join/ROOM", "user": True}, []),
            ({"uri": "file:///C:/Windows/win.ini", "user": True}, []),
        ]
        for request, opened in cases:
            with self.subTest(**request):
                time.sleep(1.2)  # past the browser's guard against floods
                after = client.last_n()
                self.probe.send(hwnd, op="new_window", **request)
                returned = client.wait_entry("window.open returned", after=after)
                self.assertTrue(returned["handled"], "the engine opens no window of its own")
                self.assertFalse(returned["engine_popup"])
                self.settle(client, hwnd)
                executed = [e for e in client.entries(SHELL_EXECUTE) if e["n"] > after]
                self.assertEqual([e["file"] for e in executed], opened)
                for e in executed:
                    self.assertFalse(e["in_event_handler"], "the page's script does not wait for the browser")
                self.page_stays(client, after)
        with self.subTest("a flood of clicked requests opens one browser window"):
            time.sleep(1.2)
            after = client.last_n()
            for number in range(40):
                self.probe.send(hwnd, op="new_window", uri="https://flood.example/%d" % number, user=True)
            wait_until(lambda: len([e for e in client.entries("window.open returned") if e["n"] > after]) == 40,
                       "every request to be answered")
            self.settle(client, hwnd)
            time.sleep(2)
            executed = [e["file"] for e in client.entries(SHELL_EXECUTE) if e["n"] > after]
            self.assertEqual(executed, ["https://flood.example/0"])
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
