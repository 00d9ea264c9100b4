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

// Watches the window's web view (its first, or one built after a crash) for as long as it
// raises events; retries go to `start_address`. The state and its timer stay with the window.
void show_offline_page_on_failure(HWND window, ICoreWebView2* webview, std::string start_address);

// The player's reload (F5, Ctrl+R): while the offline page shows, it tries the site at
// once, as Retry does, and says true; otherwise false, and the reload is the page's.
bool retry_from_offline_page(HWND window);

} // namespace shell::win32
