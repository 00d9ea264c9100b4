#pragma once
// Outside links on WebKitGTK: a page's request for a new window (a link with a target,
// window.open) never makes one; http and https addresses go to the player's default
// browser, everything else is dropped. A flood of them opens one browser window
// (page_policy/link_throttle.hpp), counted for each web view.

#include <webkit/webkit.h>

#include <string>

#include "gtk_features.hpp"

namespace shell::gtk {

// Hands a checked http(s) address to the player's default browser.
void open_in_browser(const std::string& address);

// The same for an address that `webview`'s page asked for, unless it comes within the
// throttle's gap of the last one that web view opened.
void open_outside(WebKitWebView* webview, const std::string& address);

// feature::send_new_windows_to_browser (features.hpp): handles the web view's new-window
// requests for as long as it lives.

} // namespace shell::gtk
