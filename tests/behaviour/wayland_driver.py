"""The behaviour driver for the real client on Wayland (tests/e2e/wayland.py): headless
sway, the client as a throwaway user, keys through wtype, the window read from sway's tree.
It plays the rows marked for the Wayland subset, which need no pointer: sway's headless
output has no seat pointer the tests could click with."""

import os
import subprocess
import time

import wayland
from x11_driver import X11Driver

# Keys as the player reads them -> wtype's key names.
WTYPE_KEYS = {"Enter": "Return", "Backspace": "BackSpace"}
WTYPE_MODIFIERS = {"Ctrl": "ctrl", "Alt": "alt", "Shift": "shift"}


def wtype_args(key):
    *modifiers, name = key.split("+")
    args = []
    for m in modifiers:
        args += ["-M", WTYPE_MODIFIERS[m]]
    args += ["-k", WTYPE_KEYS.get(name, name.lower() if len(name) == 1 else name)]
    for m in reversed(modifiers):
        args += ["-m", WTYPE_MODIFIERS[m]]
    return args


class WaylandDriver(X11Driver):
    engine = "wayland"

    sessions = 0  # made by this process

    def start(self, situation):
        if WaylandDriver.sessions:
            # A session names its throwaway user in copies of the account files bound over
            # /etc's (in this process's own mount namespace); the last one's copies go first.
            for name in ("passwd", "group"):
                subprocess.run(["umount", "/etc/" + name], check=True)
        WaylandDriver.sessions += 1
        self.session = session = wayland.Session(self.test)
        self.downloads = os.path.join(session.home, "Downloads")  # no user-dirs.dirs: the fallback
        self._desktop_openers()
        self.site = session.site()
        session.start_client()
        session.main_view(timeout=90)
        self.site.wait_load(timeout=60)
        self._write_site_files()
        self.mark()

    def _windows_now(self):
        return {v["id"]: v.get("name") for v in self.session.client_views()}

    def press(self, key):
        # A fresh virtual keyboard's first key can be lost while the compositor takes its key
        # map: a key that neither reached the page nor started a load is pressed again; one
        # that did never is, so a toggle never runs twice.
        for _ in range(3):
            keys, loads = len(self.keys()), len(self.loads())
            self.session.keys(*wtype_args(key))
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline:
                if len(self.loads()) > loads or len(self._keys_or_none()) > keys:
                    return
                time.sleep(0.1)
        raise AssertionError("the page never got %s" % key)

    def _keys_or_none(self):
        try:
            return self.keys()
        except AssertionError:  # the page is going away for a load
            return []

    def window(self):
        views = self.session.client_views()
        view = views[0]
        rect = view["rect"]
        fullscreen = view.get("fullscreen_mode") == 1
        # A tiled toplevel fills its workspace, as a maximized window does on X11.
        return {"title": view.get("name"), "fullscreen": fullscreen, "maximized": not fullscreen,
                "minimized": False, "windows": len(views),
                "rect": [rect["x"], rect["y"], rect["width"], rect["height"]],
                "size": [rect["width"], rect["height"]]}
