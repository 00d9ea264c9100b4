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

// Ends the page's fullscreen in `webview` whenever `window` leaves fullscreen, for as long
// as both live. Escape is the key table's (gtk_player_keys), which asks the two below.
void end_page_fullscreen_with_window(WebKitWebView* webview, GtkWindow* window);

// Whether the page of `webview` holds a fullscreen element.
bool page_is_fullscreen(WebKitWebView* webview);

// Asks the page to leave its fullscreen, if it holds one.
void ask_page_to_leave(WebKitWebView* webview);

} // namespace shell::gtk
