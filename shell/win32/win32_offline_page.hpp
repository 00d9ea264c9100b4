#pragma once
// The offline page on WebView2: when a window's top-level navigation fails for want of
// a connection, the window shows our page instead of the engine's error page and
// navigates to its start address again at growing intervals until the site answers.

#include "win32_features.hpp"

// feature::show_offline_page_on_failure (features.hpp): watches the web view's navigations
// for as long as it raises events; retries go to the game site.
