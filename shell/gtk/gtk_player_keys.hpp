#pragma once
// The player's keys on WebKitGTK, as the key table (page_policy/player_keys.hpp) has
// them: reload, with or without the cache, zoom, and Escape leaving the page's fullscreen
// (gtk_page_fullscreen); Ctrl with the wheel zooms too. The zoom lasts for the session
// and starts at 100 % on every start. Browser keys that would leave the game behind (history, print, find, caret browsing, save, view source, developer tools)
// do nothing but reach the page, which may bind them (F7, which the engine would answer
// with a caret-browsing dialog, reaches it as an event the client makes).

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "gtk_features.hpp"

namespace shell::gtk {

// Settings of a new web view that keep the engine's own browser keys and dialogs off.
void keep_browser_keys_off(WebKitWebView* webview);

// feature::handle_player_keys (features.hpp): handles the window's reload and zoom keys and
// Ctrl+wheel for its web view, and keeps GTK's debugger keys off the window.

} // namespace shell::gtk
