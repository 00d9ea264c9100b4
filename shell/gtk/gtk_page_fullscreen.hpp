#pragma once
// Page-driven fullscreen on WebKitGTK. The engine makes the window fullscreen when a page
// calls requestFullscreen(), and is meant to end the page's fullscreen when the window
// leaves it (F11, Alt+Enter) or the player presses Escape. With compositing off, the
// engine drops both requests on a page that has not painted since it entered, leaving a
// fullscreen page in a window that is not, which then refuses to enter again. The page is
// therefore also asked to leave from a script world of the shell's own.

#include "gtk_features.hpp"

// feature::keep_page_and_window_fullscreen_together (features.hpp): ends the page's
// fullscreen in the web view whenever the window leaves fullscreen, for as long as both
// live. Escape is the key table's (gtk_player_keys), which asks the two below.

namespace shell::gtk {

// Whether the page of `webview` holds a fullscreen element.
bool page_is_fullscreen(WebKitWebView* webview);

// Asks the page to leave its fullscreen, if it holds one.
void ask_page_to_leave(WebKitWebView* webview);

} // namespace shell::gtk
