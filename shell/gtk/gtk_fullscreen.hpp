#pragma once
// A window's fullscreen on GTK. The window manager confirms a change some time after it
// is asked for; until it does, queries answer what was asked, so that two quick toggles
// still flip twice.

#include <gtk/gtk.h>

namespace shell::gtk {

// Whether `window` is fullscreen, or is about to be.
bool is_window_fullscreen(GtkWindow* window);

// Asks the window manager to make `window` fullscreen, or to end it.
void set_window_fullscreen(GtkWindow* window, bool on);

} // namespace shell::gtk
