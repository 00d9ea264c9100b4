#pragma once
// Top-level navigations on WebView2: a navigation the player started (IsUserInitiated) to
// another site opens in the default browser and the game stays; what the site drives
// itself stays in the window; local files (a dropped file) never open.

#include <windows.h>

#include <WebView2.h>

#include "shell/url.hpp"

namespace shell::win32 {

// Decides the web view's top-level navigations for as long as it raises events.
void keep_navigations_on_the_game(ICoreWebView2* webview, const url& game_site);

} // namespace shell::win32
