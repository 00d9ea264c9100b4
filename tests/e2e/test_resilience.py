#!/usr/bin/python3
"""Resilience of the real client: its page's web process crashing, the client killed
mid-session, and a second start on the same data folder."""

import hashlib
import json
import os
import signal
import socket
import time
import unittest

import harness
import processes

from harness import MIRRORED, backup_cookies, values_for
IDENTIFIER = "com.quillabront.desktop"
# Automatic reloads the client allows within a minute before it leaves a crashing page be.
MAX_AUTOMATIC_RELOADS = 3


def parents():
    """{pid: parent pid} of every process now running."""
    return {pid: int(fields[1]) for pid, _, fields in processes.running()}


def descendants(pid):
    """Every process below pid, however deep (the engine's sandbox adds levels)."""
    table, found, todo = parents(), [], [pid]
    while todo:
        current = todo.pop()
        children = [child for child, parent in table.items() if parent == current]
        found += children
        todo += children
    return found


def program(pid):
    """The file name a process runs (argv[0]'s last part), or "" once it is gone."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return os.path.basename(f.read().split(b"\0")[0].decode(errors="replace"))
    except OSError:
        return ""


def web_processes(pid):
    """The engine's web content processes under pid (not the sandbox launchers around them)."""
    return [p for p in descendants(pid) if program(p) == "WebKitWebProcess"]


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False


def js(value):
    return json.dumps(value)


def write_state(site, values):
    """Writes the mirrored keys, another local-storage entry and a cookie through the page."""
    code = "".join("localStorage.setItem(%s, %s);" % (js(k), js(v)) for k, v in values.items())
    site.run_js(code + "localStorage.setItem('progress', 'level-7');"
                "document.cookie = 'session=abc123; path=/; max-age=3600; SameSite=Lax'; true")
    # The driver may run its last command again in a fresh document; make that one harmless,
    # so nothing the test checks afterwards can have been written again after the event.
    site.run_js("true")


def socket_name(data_home):
    folder = os.path.realpath(os.path.join(data_home, IDENTIFIER))
    return "%s.%d.%s" % (IDENTIFIER, os.getuid(), hashlib.sha256(folder.encode()).hexdigest()[:16])


def abstract_sockets():
    with open("/proc/net/unix") as f:
        return {line.split()[7] for line in f.read().splitlines()[1:] if len(line.split()) > 7}


class WebProcessCrash(harness.GameTest):
    def test_the_page_comes_back_with_its_storage_after_its_web_process_dies(self):
        session, site, client, window = self.session, self.site, self.client, self.window
        values = values_for("crash")
        write_state(site, values)

        crashed = web_processes(client.pid)
        self.assertTrue(crashed, "the client runs a web process: %s" % descendants(client.pid))
        for pid in crashed:
            os.kill(pid, signal.SIGKILL)

        second = site.wait_load(2, timeout=60)
        self.assertEqual(second["href"], "https://play.quillabront.com/")
        self.assertEqual({k: second["storage"].get(k) for k in MIRRORED}, values)
        self.assertEqual(second["firstScriptSaw"]["storage"].get("progress"), "level-7")
        self.assertIn("session=abc123", second["cookie"])
        self.assertIsNone(client.popen.poll(), "the client still runs")
        self.assertEqual(session.client_windows(), [window], "the same one window")
        self.assertTrue(set(web_processes(client.pid)).isdisjoint(crashed), "a new web process serves the page")
        # The page works again: the host still answers its calls.
        self.assertEqual(self.invoke("plugin:app|name"), {"ok": "Quillabront"})

    def test_a_page_that_keeps_crashing_ends_on_the_gave_up_page_and_the_window_stays(self):
        session, site, client, window = self.session, self.site, self.client, self.window
        for reload in range(1, MAX_AUTOMATIC_RELOADS + 1):
            for pid in web_processes(client.pid):
                os.kill(pid, signal.SIGKILL)
            site.wait_load(1 + reload, timeout=60)
        for pid in web_processes(client.pid):
            os.kill(pid, signal.SIGKILL)
        session.wait_until(lambda: "showing the gave-up page" in session.stderr_text(), timeout=60,
                           what="the client to give up reloading")
        # Give a reload that should not come the time one would take, then look.
        time.sleep(5)
        self.assertEqual(len(site.reports("load")), 1 + MAX_AUTOMATIC_RELOADS)
        self.assertIsNone(client.popen.poll(), "the client still runs")
        self.assertEqual(session.client_windows(), [window])
        self.assertEqual(session.title(window), "Quillabront")
        session.close_window(window)
        self.assertEqual(client.wait(timeout=30), 0)


    def test_f5_on_the_gave_up_page_brings_the_game_back_and_the_log_says_from_where(self):
        session, site, client, window = self.session, self.site, self.client, self.window
        for reload in range(1, MAX_AUTOMATIC_RELOADS + 2):
            for pid in web_processes(client.pid):
                os.kill(pid, signal.SIGKILL)
            if reload <= MAX_AUTOMATIC_RELOADS:
                site.wait_load(1 + reload, timeout=60)
        session.wait_until(lambda: "showing the gave-up page" in session.stderr_text(), timeout=60,
                           what="the client to give up reloading")
        # The gave-up page is decided before it has loaded; the player's key comes once it shows.
        time.sleep(3)
        session.key(window, "F5")
        site.wait_load(2 + MAX_AUTOMATIC_RELOADS, timeout=60)
        log = os.path.join(session.home, ".local", "state", "com.quillabront.desktop", "support.log")
        with open(log, encoding="utf-8") as f:
            reloads = [line.split(" ", 2)[2].strip() for line in f if line.split(" ")[1:2] == ["reload"]]
        # The automatic ones, then the player's, named as on Windows.
        self.assertEqual(reloads[-1], "by the player, from the gave-up page: https://play.quillabront.com/", reloads)
        self.assertEqual(reloads.count(reloads[-1]), 1, reloads)


class KilledMidSession(unittest.TestCase):
    def test_storage_cookies_and_backups_survive_sigkill_of_the_whole_client(self):
        # (seconds between the page's writes and the kill, whether every local-storage entry
        # must be back). Cookies are on disk as soon as they are set, local storage up to
        # about a second later; so at once only the six mirrored keys are sure to come back,
        # through their backups.
        for delay, all_storage in [(0, False), (2, True)]:
            with self.subTest(delay=delay):
                self.kill_and_restart(delay, all_storage)

    def kill_and_restart(self, delay, all_storage):
        session = harness.Session(self)
        site, _ = session.open_game()
        client = session.client
        values = values_for("killed")
        write_state(site, values)
        time.sleep(delay)

        family = [client.pid] + descendants(client.pid)
        os.killpg(client.pid, signal.SIGKILL)
        client.wait(timeout=30)
        # The engine's helpers end with the process that started them; the next start must
        # not meet one still holding the data folder.
        session.wait_until(lambda: not any(alive(p) for p in family), timeout=60,
                           what="the killed client's helper processes to end")

        session.start_client()
        session.main_window()
        second = site.wait_load(2, timeout=60)
        self.assertEqual({k: second["firstScriptSaw"]["storage"].get(k) for k in MIRRORED}, values)
        self.assertEqual({k: second["storage"].get(k) for k in MIRRORED}, values)
        self.assertIn("session=abc123", second["cookie"])
        self.assertEqual(backup_cookies(second["cookie"]), values)
        if all_storage:
            self.assertEqual(second["storage"].get("progress"), "level-7")
        session.stop()


class OneInstancePerProfile(harness.GameTest):
    def setUp(self):
        super().setUp()
        self.first = self.client

    def start_other(self, env=None, name="other"):
        stderr = os.path.join(self.session.dir, "%s-stderr-%d.txt" % (name, len(self.session.processes)))
        process = harness.Process([harness.CLIENT], env=env or self.session.env, stderr=open(stderr, "w"))
        self.session.processes.append(process)
        return process

    def hidden(self):
        return "HIDDEN" in self.session.wm_state(self.window)

    def active_window(self):
        out = self.session.x(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out.isdigit() else None

    def windows_of(self, process):
        out = self.session.x(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)], check=False)
        return [int(w) for w in out.split()]

    def assert_handed_over(self, what):
        self.session.x(["xdotool", "windowminimize", "--sync", str(self.window)])
        self.session.wait_until(self.hidden, what="the first window to be minimized (%s)" % what)
        second = self.start_other()
        self.assertEqual(second.wait(timeout=60), 0, what)
        self.session.wait_until(lambda: not self.hidden() and self.active_window() == self.window,
                                what="the first window to come back and be active (%s)" % what)
        self.assertIsNone(self.first.popen.poll(), "the first client still runs")
        self.assertEqual(self.session.client_windows(), [self.window])
        titled = self.session.x(["xdotool", "search", "--onlyvisible", "--name", "^Quillabront$"], check=False)
        self.assertEqual([int(w) for w in titled.split()], [self.window], "one client window on the display")
        self.assertEqual(len(self.site.reports("load")), 1, "no second first navigation (%s)" % what)
        self.assertEqual(len([r for r in self.site.records() if r["type"] == "request" and r["path"] == "/"]), 1)

    def test_a_second_start_brings_the_first_window_forward_and_ends_with_status_0(self):
        name = socket_name(self.session.env["XDG_DATA_HOME"])
        self.assertIn("@" + name, abstract_sockets(), "the first client holds its abstract name")
        self.assert_handed_over("second start")
        # And again: the first client keeps answering.
        self.assert_handed_over("third start")

    def test_strangers_on_the_socket_change_nothing(self):
        address = "\0" + socket_name(self.session.env["XDG_DATA_HOME"])
        # Each peer says something that is not a request, or nothing, and goes away.
        for sent in [b"", b"hello\n", b"activate", b"activate now\n", b"\n", b"x" * 100000, b"\xff\xfe\0\n"]:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as peer:
                peer.settimeout(10)
                peer.connect(address)
                try:
                    peer.sendall(sent)
                    peer.shutdown(socket.SHUT_WR)
                    answer = peer.recv(16)
                except (BrokenPipeError, ConnectionResetError):
                    answer = b""
                self.assertEqual(answer, b"", "no answer to %r" % sent[:20])
        # One that connects and stays silent must not block the next start.
        silent = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(silent.close)
        silent.connect(address)
        # The request itself, from outside the client, is answered.
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as peer:
            peer.settimeout(10)
            peer.connect(address)
            peer.sendall(b"activate\n")
            self.assertEqual(peer.recv(16), b"ok\n")
        # The window manager carries the activation out after the answer; minimizing before it
        # has would race the window coming forward.
        self.session.wait_until(lambda: not self.hidden() and self.active_window() == self.window,
                                what="the first window to be active after the outside request")
        self.assertIsNone(self.first.popen.poll(), "the first client still runs")
        self.assert_handed_over("after strangers")

    def test_another_profile_starts_its_own_client(self):
        env = dict(self.session.env, XDG_DATA_HOME=os.path.join(self.session.home, "profile-2", "share"))
        other = self.start_other(env, "profile-2")
        windows = self.session.wait_until(lambda: self.windows_of(other), timeout=60,
                                          what="the other profile's window")
        self.assertEqual(self.session.title(windows[0]), "Quillabront")
        self.site.wait_load(2, timeout=60)
        names = abstract_sockets()
        self.assertIn("@" + socket_name(self.session.env["XDG_DATA_HOME"]), names)
        self.assertIn("@" + socket_name(env["XDG_DATA_HOME"]), names)
        self.assertIsNone(self.first.popen.poll())
        self.assertIsNone(other.popen.poll())

    def test_a_holder_that_does_not_answer_does_not_stop_a_new_start(self):
        # Stopped, the first client still holds its name but answers nothing.
        os.kill(self.first.pid, signal.SIGSTOP)
        self.addCleanup(lambda: self.first.popen.poll() is None and os.kill(self.first.pid, signal.SIGCONT))
        other = self.start_other()
        windows = self.session.wait_until(lambda: self.windows_of(other), timeout=60,
                                          what="the new client's window")
        self.assertEqual(self.session.title(windows[0]), "Quillabront")
        self.assertIsNone(other.popen.poll())
        self.site.wait_load(2, timeout=60)


if __name__ == "__main__":
    harness.main()
