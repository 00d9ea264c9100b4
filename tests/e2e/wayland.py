"""A headless Wayland session for the end-to-end tests: sway with its headless backend and
the client, both run as a throwaway user (sway refuses root), inside the harness's private
mount and network namespace, so the release build reaches the local stand-in under the game
site's real name as on X11. `swaymsg -t get_tree` reads the windows, `wtype` presses keys.
"""

import glob
import json
import os
import pwd
import shutil
import subprocess
import tempfile
import time

import harness

APP_ID = "com.quillabront.desktop"


def unused_uid():
    """A user and group number no account has, for a user that exists only for this run."""
    taken = {entry.pw_uid for entry in pwd.getpwall()} | {entry.pw_gid for entry in pwd.getpwall()}
    uid = 61000 + os.getpid() % 3000
    while uid in taken:
        uid += 1
    return uid


class Session(harness.SessionBase):
    """sway, stand-in sites and the client as a throwaway user, for one test."""

    def __init__(self, test):
        harness.Environment.get()
        self.uid = unused_uid()
        # Files the throwaway user reads or owns live outside the harness's root-only folder.
        self.user_dir = tempfile.mkdtemp(prefix="quillabront-wayland-")
        test.addCleanup(shutil.rmtree, self.user_dir, True)
        os.chmod(self.user_dir, 0o755)
        self._add_user()
        # The sites' files and logs are root's, as in every other test.
        self.dir = tempfile.mkdtemp(prefix="session-", dir=harness.Environment.get().dir)
        self.home = self._own_folder("home")
        runtime = self._own_folder("runtime")
        os.chmod(runtime, 0o700)
        # The unmodified release build, copied where the user may run it (the checkout may sit
        # in root's home).
        self.client_path = os.path.join(self.user_dir, "quillabront")
        shutil.copy2(harness.CLIENT, self.client_path)
        os.chmod(self.client_path, 0o755)
        self.processes = []
        self.sites = []
        self.client = None
        test.addCleanup(self.stop)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "USER": "player",
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8",
        }
        self._start_sway()

    def _add_user(self):
        # Named in the namespace's own copy of the account files, so that programs asking
        # for the user's name or home find them; the system's files stay untouched.
        for name, line in [("passwd", "player:x:%d:%d:player:%s:/bin/sh\n" % (self.uid, self.uid, self.user_dir)),
                           ("group", "player:x:%d:\n" % self.uid)]:
            copy = os.path.join(self.user_dir, name)
            shutil.copy2("/etc/" + name, copy)
            with open(copy, "a") as f:
                f.write(line)
            os.chmod(copy, 0o644)
            subprocess.run(["mount", "--bind", copy, "/etc/" + name], check=True)

    def _own_folder(self, name):
        path = os.path.join(self.user_dir, name)
        os.makedirs(path)
        os.chown(path, self.uid, self.uid)
        return path

    def _as_user(self, args, env, **kw):
        return harness.Process(args, env=env, user=self.uid, group=self.uid, extra_groups=[], cwd=self.home, **kw)

    def _start_sway(self):
        config = os.path.join(self.user_dir, "sway.config")
        with open(config, "w") as f:
            f.write("xwayland disable\noutput HEADLESS-1 resolution 1920x1080\n")
        os.chmod(config, 0o644)
        env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        self.sway_log = os.path.join(self.user_dir, "sway.log")
        self.processes.append(self._as_user(["sway", "--config", config], env, stderr=open(self.sway_log, "w")))
        runtime = self.env["XDG_RUNTIME_DIR"]
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            sockets = glob.glob(os.path.join(runtime, "sway-ipc.*.sock"))
            displays = [d for d in glob.glob(os.path.join(runtime, "wayland-*")) if not d.endswith(".lock")]
            if sockets and displays:
                self.env["SWAYSOCK"] = sockets[0]
                self.env["WAYLAND_DISPLAY"] = os.path.basename(displays[0])
                self._hold_a_keyboard()
                return
            time.sleep(0.1)
        with open(self.sway_log) as f:
            raise RuntimeError("sway did not start: " + f.read()[-2000:])

    def _hold_a_keyboard(self):
        # Headless sway has no keyboard of its own, and each wtype brings one and takes it away
        # again. A seat that gains its first keyboard tells clients so, and they ask for key
        # events only then, so the keys wtype sends at once were lost. A keyboard held for the
        # whole session (a wtype that only waits) keeps the seat's keyboard in place.
        self.processes.append(self._as_user(["wtype", "-s", "86400000"], self.env))

    def start_client(self):
        env = dict(self.env, GDK_BACKEND="wayland", NO_AT_BRIDGE="1", GTK_A11Y="none")
        self.client_stderr = os.path.join(self.dir, "client-stderr-%d.txt" % len(self.processes))
        self.client = self._as_user([self.client_path], env, stderr=open(self.client_stderr, "w"))
        self.processes.append(self.client)
        return self.client

    def user_command(self, args):
        done = subprocess.run(args, env=self.env, user=self.uid, group=self.uid, extra_groups=[],
                              capture_output=True, text=True, timeout=20)
        if done.returncode != 0:
            raise AssertionError("%s failed: %s%s" % (" ".join(args), done.stdout, done.stderr))
        return done.stdout

    def toplevels(self):
        """Every window in sway's tree (tiled and floating), as sway describes them."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and (node.get("app_id") or node.get("pid")):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(json.loads(self.user_command(["swaymsg", "-t", "get_tree"])))
        return found

    def client_views(self):
        return [node for node in self.toplevels() if node.get("pid") == self.client.pid]

    def main_view(self, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            views = self.client_views()
            if views and views[0].get("name") == "Quillabront":
                return views[0]
            time.sleep(0.2)
        raise AssertionError("the client's window did not appear; sway shows %s" % self.toplevels())

    def fullscreen(self):
        views = self.client_views()
        return bool(views) and views[0].get("fullscreen_mode") == 1

    def keys(self, *wtype_args):
        self.user_command(["wtype"] + list(wtype_args))

    def close_client_window(self):
        self.user_command(["swaymsg", '[app_id="%s"] kill' % APP_ID])
