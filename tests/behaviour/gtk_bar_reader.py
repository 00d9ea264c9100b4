#!/usr/bin/python3
"""Prints the words of the client's download bar as the accessibility bus shows them (the
bar's label, then its visible buttons, joined by " | "; nothing when no bar shows). Run
with the session's environment, whose session bus starts the accessibility bus the
client's GTK reports to. GTK leaves hidden widgets out of the tree."""

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

APPLICATION = "com.quillabront.desktop"
ROLES = {"label", "push button"}


def children(node):
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def words(node):
    """The names of the labels and buttons at or under `node`; a button's own label is
    its name already."""
    if node.get_role_name() in ROLES:
        return [node.get_name()] if node.get_name() else []
    return [w for child in children(node) for w in words(child)]


def bar_words():
    for application in children(Atspi.get_desktop(0)):
        if application.get_name() != APPLICATION:
            continue
        for window in children(application):
            for overlay in children(window):
                if overlay.get_name() != "GtkOverlay":
                    continue
                # The overlay holds the web view and, while it shows, the bar.
                return [w for child in children(overlay) if child.get_name() != "WebKitWebView" for w in words(child)]
    return []


print(" | ".join(bar_words()))
