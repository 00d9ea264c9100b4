#pragma once
// The player's keys on WebKitGTK. F5 and Ctrl+R reload the page, the way out of a stuck
// game; Ctrl+plus, Ctrl+minus, Ctrl+0 and Ctrl with the wheel zoom it. The zoom lasts
// for the session and starts at 100 % on every start. Browser keys that would leave the
// game behind (history, print, find, caret browsing, save, view source, developer tools)
// do nothing but reach the page, which may bind them (F7, which the engine would answer
// with a caret-browsing dialog, reaches it as an event the client makes).

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "gtk_features.hpp"

namespace shell::gtk {

// Zoom levels offered in turn, as browsers offer them.
inline constexpr double zoom_levels[] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                         1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0};

// The next level from `current` in `direction` (+1 larger, -1 smaller), or `current` at an end.
double next_zoom_level(double current, int direction);

// feature::handle_player_keys (features.hpp): handles the window's reload and zoom keys and
// Ctrl+wheel for its web view, and keeps GTK's debugger keys off the window.

} // namespace shell::gtk
