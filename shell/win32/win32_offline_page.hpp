#pragma once
// The offline page on WebView2: when a window's top-level navigation fails for want of
// a connection, the window shows our page instead of the engine's error page and
// navigates to its start address again at growing intervals until the site answers.

#include "win32_features.hpp"

// feature::show_offline_page_on_failure (features.hpp): watches the window's web view (its
// first, or one built after a crash) for as long as it raises events; retries go to the
// game site. The state and its timer stay with the window.

namespace shell::win32 {

// The player's reload (F5, Ctrl+R): while the offline page shows, it tries the site at
// once, as Retry does, and says true; otherwise false, and the reload is the page's.
bool retry_from_offline_page(HWND window);

} // namespace shell::win32
