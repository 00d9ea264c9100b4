#pragma once
// The player's zoom, kept across reloads and new web views while the client runs.
// WebView2 treats a zoom the player makes (Ctrl+plus, Ctrl+minus, Ctrl+wheel) as "only
// for the current page", "reset on a navigation", while a zoom the host sets through
// ICoreWebView2Controller::put_ZoomFactor "applies across navigations" and raises no
// ZoomFactorChanged. So each change the player makes is set again as the host's own;
// Ctrl+0, which the engine would take back to that zoom, goes back to 100 % here.

#include "win32_features.hpp"

// feature::keep_zoom_across_reloads (features.hpp): for the web view of the window:
// starts at the zoom that window's earlier web view had (a new web view
// after a crash), and keeps the player's changes.
