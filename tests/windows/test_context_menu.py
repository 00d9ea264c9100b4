#!/usr/bin/python3
"""The context menu: only editing and copying items stay; the page's media controls go."""

import harness


class ContextMenu(harness.WineTest):
    def test_only_editing_and_copying_items_stay(self):
        client, hwnd = self.start_shown()
        # (what is right-clicked, the menu the player sees; None: no menu at all)
        cases = [
            ("page", None),
            ("editable", ["emoji", "separator", "undo", "redo", "separator", "cut", "copy", "paste",
                          "pasteAndMatchStyle", "selectAll"]),
            ("link", ["copyLinkLocation"]),
            ("image", ["copyImage", "copyImageLocation"]),
            ("selection", ["copy"]),
            ("video", None),
        ]
        for target, shown in cases:
            with self.subTest(target=target):
                after = client.last_n()
                self.probe.send(hwnd, op="context_menu", target=target)
                menu = client.wait_entry("context menu", after=after)
                self.assertEqual(menu["shown"], shown)
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
