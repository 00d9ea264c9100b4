#pragma once
// The player's zoom, kept across reloads and new web views while the client runs.
// WebView2 treats a zoom the player makes (Ctrl+wheel, a pinch) as "only for the current
// page", "reset on a navigation", while a zoom the host sets through
// ICoreWebView2Controller::put_ZoomFactor "applies across navigations" and raises no
// ZoomFactorChanged. So each change the player makes is set again as the host's own, and
// the zoom keys (the key table's) step through the zoom levels as the host's zoom.

#include <windows.h>

#include <WebView2.h>

#include "win32_features.hpp"

namespace shell::win32 {

// feature::keep_zoom_across_reloads (features.hpp): for the web view of the window:
// starts at the zoom that window's earlier web view had (a new web view after a
// crash), and keeps the player's changes.

// One step of the zoom levels in `direction` (+1 in, -1 out), or back to 100 % for 0,
// kept for the window's later web views.
void zoom_by_key(HWND window, ICoreWebView2Controller* controller, int direction);

} // namespace shell::win32
