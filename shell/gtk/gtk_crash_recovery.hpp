#pragma once
// Brings a page back after its web content process dies under it, or stops answering,
// as the core's recovery policy says; past its budget, the client's gave-up page with
// Reload. The window always stays.

#include <webkit/webkit.h>

#include "page_policy/player_keys.hpp"
#include "gtk_features.hpp"

namespace shell::gtk {

// feature::recover_from_process_failures (features.hpp): watches the web view's web process:
// reloads the page when it crashes, exceeds its memory limit or hangs (a hung one is ended
// first), within the policy's budget; past it shows the gave-up page, whose Reload (a link
// to the game) starts a new budget.

// The player's reload (the key table's reload keys): a new budget, and a page that does
// not answer has its process ended and is reloaded at once rather than after the hang
// wait. On the gave-up page it loads the game again; on the offline page the site is
// tried at once. Without the cache, a page that
// answers is fetched again past the engine's cache (webkit_web_view_reload_bypass_cache).
void reload_for_the_player(WebKitWebView* webview, reload_kind kind);

} // namespace shell::gtk
