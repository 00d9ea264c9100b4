"""A started program's whole process tree and its proportional set size.

The tree is every descendant of the started process plus every process of its session
(each measured program is started in a session of its own): helpers that were
re-parented away from their starter, as sandbox launchers do, still count.
"""

import os
import signal
import time


def _stat(pid):
    """(parent pid, session id, command name) of a live process, or None (zombies count as gone)."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            data = f.read().decode("utf-8", "replace")
    except OSError:
        return None
    # The name is in parentheses and may itself hold spaces or parentheses.
    name = data[data.index("(") + 1:data.rindex(")")]
    fields = data[data.rindex(")") + 2:].split()
    if fields[0] in ("Z", "X"):
        return None
    return int(fields[1]), int(fields[3]), name


def members(root_pid):
    """{pid: command name} of the tree started as root_pid."""
    table = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            stat = _stat(int(entry))
            if stat is not None:
                table[int(entry)] = stat
    found = {pid: name for pid, (_, session, name) in table.items() if session == root_pid}
    if root_pid in table:
        found[root_pid] = table[root_pid][2]
    grew = True
    while grew:
        grew = False
        for pid, (parent, _, name) in table.items():
            if parent in found and pid not in found:
                found[pid] = name
                grew = True
    return found


def pss_kib(pid):
    """Pss of one process in KiB from smaps_rollup, or None once it is gone."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def tree_pss(root_pid):
    """(total Pss in KiB, [{pid, name, pss_kib}]) over the whole tree."""
    parts = []
    for pid, name in sorted(members(root_pid).items()):
        pss = pss_kib(pid)
        if pss is not None:
            parts.append({"pid": pid, "name": name, "pss_kib": pss})
    return sum(p["pss_kib"] for p in parts), parts


def stop_tree(root_pid, popen, grace=5.0):
    """Ends the tree by its process ids: SIGTERM, then SIGKILL what is left; waits until none is left."""
    pids = set(members(root_pid))
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            popen.poll()
            pids = {pid for pid in pids | set(members(root_pid)) if _stat(pid) is not None}
            if not pids:
                return
            time.sleep(0.05)
    popen.poll()


def pss_by_mapping(pid, top=8):
    """The process's largest Pss contributions in KiB, by mapped file ([heap], [anon], ...)."""
    totals = {}
    name = None
    try:
        with open("/proc/%d/smaps" % pid) as f:
            for line in f:
                fields = line.split()
                if fields and fields[0].endswith(":"):
                    if fields[0] == "Pss:" and name is not None:
                        totals[name] = totals.get(name, 0) + int(fields[1])
                elif fields:
                    # A mapping's header: address range, permissions, offset, device, inode[, path].
                    name = os.path.basename(fields[5]) if len(fields) > 5 else "[anon]"
    except OSError:
        return {}
    return dict(sorted(totals.items(), key=lambda item: -item[1])[:top])


def _cpu_of_stat(data):
    fields = data[data.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User plus system CPU time one process has used so far, or None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            return _cpu_of_stat(f.read().decode("utf-8", "replace"))
    except OSError:
        return None


def thread_cpu_seconds(pid):
    """{thread id: (thread name, CPU seconds)} of one process's live threads."""
    found = {}
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return found
    for tid in tids:
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid), "rb") as f:
                data = f.read().decode("utf-8", "replace")
        except OSError:
            continue
        found[int(tid)] = (data[data.index("(") + 1:data.rindex(")")], _cpu_of_stat(data))
    return found


def process_role(pid, name):
    """A process's name, with Chromium's --type (renderer, gpu-process, ...) where it has one."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            arguments = f.read().split(b"\0")
    except OSError:
        return name
    for argument in arguments:
        if argument.startswith(b"--type="):
            return "%s %s" % (name, argument[7:].decode(errors="replace"))
    return name


def thread_role(name):
    """A thread's name without its number, so that a pool's threads count together."""
    return name.rstrip("0123456789:#-_ ") or name


class CpuSampler:
    """Samples the CPU time of a tree's threads (plus extra processes, such as the X server
    that receives its frames) every interval, in a thread, until stopped."""

    def __init__(self, root_pid, extra_pids=(), interval=0.1):
        import threading
        self.root_pid, self.extra_pids, self.interval = root_pid, tuple(extra_pids), interval
        self.samples = []  # (wall-clock seconds, {(pid, tid): cpu seconds})
        self.roles = {}  # (pid, tid): (process role, thread role), of every thread seen
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        known = {}
        while not self._stop.is_set():
            tree = members(self.root_pid)
            for pid in self.extra_pids:
                tree.setdefault(pid, _stat(pid)[2] if _stat(pid) else "?")
            times = {}
            for pid, name in tree.items():
                if pid not in known:
                    known[pid] = process_role(pid, name)
                for tid, (thread, seconds) in thread_cpu_seconds(pid).items():
                    times[(pid, tid)] = seconds
                    self.roles.setdefault((pid, tid), (known[pid], thread_role(thread)))
            self.samples.append((time.time(), times))
            self._stop.wait(self.interval)

    def stop(self):
        self._stop.set()
        self._thread.join()

    def _window(self, begin, end):
        inside = [s for s in self.samples if begin <= s[0] <= end]
        if len(inside) < 2 or inside[-1][0] <= inside[0][0]:
            return None
        first, last = inside[0], inside[-1]
        # Scaled from the sampled span to the whole window.
        scale = (end - begin) / (last[0] - first[0])
        return {key: (t - first[1].get(key, 0.0)) * scale for key, t in last[1].items()}

    def cpu_between(self, begin, end):
        """CPU seconds used between two wall-clock times, from the nearest samples inside."""
        used = self._window(begin, end)
        return None if used is None else sum(used.values())

    def cpu_by_thread_between(self, begin, end):
        """{"process role / thread role": CPU seconds} between two wall-clock times."""
        used = self._window(begin, end)
        if used is None:
            return None
        split = {}
        for key, seconds in used.items():
            process, thread = self.roles[key]
            label = "%s / %s" % (process, thread)
            split[label] = split.get(label, 0.0) + seconds
        return split
