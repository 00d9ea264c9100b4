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
