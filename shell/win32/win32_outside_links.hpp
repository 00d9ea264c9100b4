#pragma once
// Outside links on WebView2: a page's request for a new window (a link with a target,
// window.open) never makes one. The engine's pop-up blocker is off in WebView2, so a
// request no one clicked opens nothing; a clicked http or https address goes to the
// player's default browser, everything else is dropped.

#include <windows.h>

#include <WebView2.h>

#include <string>

#include "loop/backend.hpp"
#include "win32_features.hpp"

namespace shell::win32 {

// Hands an http or https address to the player's default browser, at once.
void open_in_browser(const std::string& address);

// feature::send_new_windows_to_browser (features.hpp): handles the new-window requests of
// the web view for as long as it raises events.

// Hands an http or https address that the page in `window` asked for to the default
// browser, after the engine's event has returned (the page's script waits for its
// handler). A flood of requests opens one browser window (page_policy/link_throttle.hpp),
// counted for each window.
void open_in_default_browser(backend& platform, HWND window, std::string address);

} // namespace shell::win32
