#pragma once
// Page-driven fullscreen on WebKitGTK. The engine makes the window fullscreen when a page
// calls requestFullscreen(), and is meant to end the page's fullscreen when the window
// leaves it (F11, Alt+Enter) or the player presses Escape. With compositing off, the
// engine drops both requests on a page that has not painted since it entered, leaving a
// fullscreen page in a window that is not, which then refuses to enter again. The page is
// therefore also asked to leave from a script world of the shell's own.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace shell::gtk {

// Ends the page's fullscreen in `webview` whenever `window` leaves fullscreen or the player
// presses Escape, for as long as both live.
void keep_page_and_window_fullscreen_together(WebKitWebView* webview, GtkWindow* window);

} // namespace shell::gtk
