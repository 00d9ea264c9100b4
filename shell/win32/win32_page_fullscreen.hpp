#pragma once
// Page-driven fullscreen on WebView2. The engine only fills the controller's bounds when a
// page calls requestFullscreen(); the window follows here, and leaving the window's
// fullscreen (F11, Alt+Enter) ends the page's too, so the two always agree.

#include <windows.h>

#include <WebView2.h>

#include <string>

#include "loop/backend.hpp"
#include "win32_features.hpp"

namespace shell::win32 {

// feature::keep_page_and_window_fullscreen_together (features.hpp): makes the window
// fullscreen while its web view's page holds a fullscreen element, and
// puts it back as it was before when the page lets go.

// Asks the page to leave its own fullscreen, if it is in it (the window is leaving fullscreen).
void leave_page_fullscreen(ICoreWebView2* webview);

} // namespace shell::win32
