#pragma once
// A window's fullscreen on Windows, which has no such state, only a borderless window over
// the monitor: the window loses its frame and covers the monitor it is on; leaving puts
// back the frame and the windowed placement, maximized or not. The state is kept with
// the window from its first change.

#include <windows.h>

#include <WebView2.h>

#include <string>

#include "shell/result.hpp"

namespace shell::win32 {

bool is_window_fullscreen(HWND window);

// Makes `window` (labelled `label`, for the error) fullscreen or ends it; ending it ends
// the page's own fullscreen in `webview` too.
result<void> set_window_fullscreen(const std::string& label, HWND window, ICoreWebView2* webview, bool on);

// Maximizes or restores `window`; in fullscreen, the windowed state it returns to.
void set_window_maximized(HWND window, bool on);

// The window's style as it is windowed: in fullscreen, the one it returns to.
LONG_PTR windowed_style(HWND window);

// A fullscreen `window` covers its monitor again (its DPI changed); false, and nothing
// done, when it is not fullscreen.
bool fit_fullscreen_to_monitor(HWND window);

} // namespace shell::win32
