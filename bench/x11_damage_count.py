"""Counts the frames a window really shows, from the X server's DAMAGE events on it.

A Damage object on a top-level window (the window manager's frame, a child of the root)
reports every change drawn into it or its children. A browser's frame reaches the server
as one or several requests (an image put, a copy, a few rectangles), each reported as a
DamageNotify; the events of one frame come within a few milliseconds of each other, while
frames at 60 a second are 16.7 ms apart, so a new frame starts where the server's event
time jumps by more than FRAME_GAP_MS. Plain libX11 and libXdamage through ctypes.
"""

import ctypes
import ctypes.util
import select
import threading
import time

FRAME_GAP_MS = 4
_DAMAGE_REPORT_RAW_RECTANGLES = 0
_DAMAGE_NOTIFY = 0  # added to the extension's first event number


class _XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", ctypes.c_short * 4), ("geometry", ctypes.c_short * 4)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", _XDamageNotifyEvent), ("pad", ctypes.c_long * 24)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# The window may go while events are still read; libX11's default handler would end this process.
_ignore_errors = _ERROR_HANDLER(lambda display, error: 0)


def _load():
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    damage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
    x.XSetErrorHandler(_ignore_errors)
    damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
    damage.XDamageCreate.restype = ctypes.c_ulong
    damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
    return x, damage


class DamageCount:
    """Listens in a thread to one window's damage; frames_between() counts the frames shown."""

    def __init__(self, display_name, window):
        self._x, self._damage = _load()
        self._display = self._x.XOpenDisplay(display_name.encode())
        if not self._display:
            raise RuntimeError("cannot open display %s" % display_name)
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not self._damage.XDamageQueryExtension(self._display, ctypes.byref(event_base), ctypes.byref(error_base)):
            self._x.XCloseDisplay(self._display)
            raise RuntimeError("the X server has no DAMAGE extension")
        self._notify = event_base.value + _DAMAGE_NOTIFY
        self._damage.XDamageCreate(self._display, window, _DAMAGE_REPORT_RAW_RECTANGLES)
        self._x.XSync(self._display, 0)
        self.frames = []  # (wall-clock seconds when read, server milliseconds) of each frame's first event
        self._last_ms = None
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        fd = self._x.XConnectionNumber(self._display)
        event = _XEvent()
        while not self._stop.is_set():
            if not self._x.XPending(self._display):
                select.select([fd], [], [], 0.05)
                continue
            self._x.XNextEvent(self._display, ctypes.byref(event))
            if event.type != self._notify:
                continue
            stamp = event.damage.timestamp
            if self._last_ms is None or (stamp - self._last_ms) & 0xFFFFFFFF > FRAME_GAP_MS:
                self.frames.append((time.time(), stamp))
            self._last_ms = stamp

    def stop(self):
        if self._display:
            self._stop.set()
            self._thread.join()
            self._x.XCloseDisplay(self._display)
            self._display = None

    def rate_between(self, begin, end):
        """Frames shown a second between two wall-clock times, or None without frames."""
        inside = [f for f in self.frames if begin <= f[0] <= end]
        if len(inside) < 2 or end <= begin:
            return None
        return len(inside) / (end - begin)
