#pragma once
// The offline page on WebView2: when a window's top-level navigation fails for want of
// a connection, the window shows our page instead of the engine's error page and
// navigates to its start address again at growing intervals until the site answers.

#include <windows.h>

#include <WebView2.h>

#include <optional>
#include <string>

#include "page_policy/offline_page.hpp"
#include "win32_load_error.hpp"

namespace shell::win32 {

// Watches the web view's navigations for as long as it raises events; retries go to
// `start_address`.
void show_offline_page_on_failure(ICoreWebView2* webview, std::string start_address);

} // namespace shell::win32
