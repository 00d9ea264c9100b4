#pragma once
// Outside links on WebView2: a page's request for a new window (a link with a target,
// window.open) never makes one; http and https addresses go to the player's default
// browser, everything else is dropped.

#include <windows.h>

#include <WebView2.h>

#include <string>

namespace shell::win32 {

// Hands an http or https address to the player's default browser.
void open_in_browser(const std::string& address);

// Handles the web view's new-window requests for as long as it raises events.
void send_new_windows_to_browser(ICoreWebView2* webview);

} // namespace shell::win32
