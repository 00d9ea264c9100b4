#!/usr/bin/python3
"""A real X drag source for the drop rows (tests/behaviour, area `drops`): a small GTK 4
window whose whole area can be dragged, offering either a file (as a file list and
text/uri-list, as file managers do) or a link (as text/uri-list and plain text, as browsers
do).

Usage: drag_source.py file PATH | link URL
Prints READY once its window is mapped.
"""

import sys

import gi

gi.require_version("Gdk", "4.0")
gi.require_version("Gtk", "4.0")
from gi.repository import Gdk, Gio, GLib, GObject, Gtk  # noqa: E402


def content(kind, value):
    if kind == "file":
        files = Gdk.FileList.new_from_list([Gio.File.new_for_path(value)])
        uri = Gio.File.new_for_path(value).get_uri()
        return Gdk.ContentProvider.new_union([
            Gdk.ContentProvider.new_for_value(GObject.Value(Gdk.FileList, files)),
            Gdk.ContentProvider.new_for_bytes("text/uri-list", GLib.Bytes.new((uri + "\r\n").encode())),
        ])
    return Gdk.ContentProvider.new_union([
        Gdk.ContentProvider.new_for_bytes("text/uri-list", GLib.Bytes.new((value + "\r\n").encode())),
        Gdk.ContentProvider.new_for_value(value),
    ])


def main():
    kind, value = sys.argv[1], sys.argv[2]
    app = Gtk.Application(application_id=None, flags=Gio.ApplicationFlags.NON_UNIQUE)

    def activate(application):
        window = Gtk.ApplicationWindow(application=application, title="drag source")
        window.set_default_size(200, 200)
        label = Gtk.Label(label="drag me")
        source = Gtk.DragSource(actions=Gdk.DragAction.COPY)
        source.connect("prepare", lambda *a: content(kind, value))
        label.add_controller(source)
        window.set_child(label)
        window.connect("map", lambda *a: print("READY", flush=True))
        window.present()

    app.connect("activate", activate)
    app.run([])


if __name__ == "__main__":
    main()
