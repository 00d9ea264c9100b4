#!/usr/bin/python3
"""A minimized window hides its web view; a restored or maximized one shows it."""

import harness


class MinimizedWindow(harness.WineTest):
    def test_minimized_means_hidden_and_restored_means_visible(self):
        client, hwnd = self.start_shown()
        for how, visible in (("minimize", False), ("restore", True), ("minimize", False), ("maximize", True)):
            with self.subTest(how=how):
                after = client.last_n()
                self.probe.ask(op="show", hwnd=hwnd, how=how)
                told = client.wait_entry("put_IsVisible", after=after)
                self.assertEqual(told["visible"], visible)
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
