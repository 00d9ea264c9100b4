"""The processes now running, read from /proc, for tests that look for the client's
web process among them."""

import os


def running():
    """(pid, name, fields) of every process now running, where fields are the stat fields
    after the name: [1] is the parent, [3] the session. A process gone while reading is left out."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        # The name is in parentheses and may hold blanks and parentheses; the fields follow it.
        yield int(entry), stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2:].split()
