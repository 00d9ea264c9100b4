#pragma once
// The offline page on WebKitGTK: when a window's main-frame load fails for want of a
// connection, the window shows our page instead of the engine's error page and loads
// its start address again at growing intervals until the site answers.

#include "gtk_features.hpp"

// feature::show_offline_page_on_failure (features.hpp): watches the web view's loads for as
// long as it lives; retries go to the game site.

namespace shell::gtk {

// The player's reload (F5, Ctrl+R): while the offline page shows, it tries the site at
// once, as Retry does, and says true; otherwise false, and the reload is the page's.
bool retry_from_offline_page(WebKitWebView* webview);

} // namespace shell::gtk
