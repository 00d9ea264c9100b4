#pragma once
// Brings a page back after its web content process dies under it, or stops answering.

#include <webkit/webkit.h>

#include <chrono>

namespace shell::gtk {

// How long a page may go without answering before it counts as hung. A game's own heavy
// moments (parsing a level, compiling shaders) take a few seconds at most; ten is the
// time after which browsers offer to stop a page's script, and a player is by then
// sure the game is stuck.
inline constexpr std::chrono::seconds hang_wait{10};

// Reloads `webview`'s page whenever its web process crashes, exceeds its memory limit or
// hangs (a hung one is ended first), within the reload budget shared by all three; past
// it the page is left as it is, and the window stays.
void recover_from_web_process_failures(WebKitWebView* webview);

} // namespace shell::gtk
