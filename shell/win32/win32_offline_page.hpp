#pragma once
// The offline page on WebView2: when a window's top-level navigation fails for want of
// a connection, the window shows our page instead of the engine's error page and
// navigates to its start address again at growing intervals until the site answers.

#include <windows.h>

#include <WebView2.h>

#include <optional>
#include <string>

#include "page_policy/offline_page.hpp"

namespace shell::win32 {

// Watches the web view's navigations for as long as it raises events; retries go to
// `start_address`.
void show_offline_page_on_failure(ICoreWebView2* webview, std::string start_address);

// A navigation that was stopped rather than failed.
bool is_cancellation(COREWEBVIEW2_WEB_ERROR_STATUS status);

// What to tell the player about a failed navigation that got no answer from a server, or
// nothing when the engine's own handling stands.
std::optional<unreachable_reason> unreachable_reason_for(COREWEBVIEW2_WEB_ERROR_STATUS status);

} // namespace shell::win32
