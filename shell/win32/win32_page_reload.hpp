#pragma once
// Loading the page again, with or without the engine's cache. ICoreWebView2::Reload
// "respects any entries in the HTTP cache", and ICoreWebView2 has no reload past it; the
// DevTools protocol's Page.reload with ignoreCache does that ("as if the user pressed
// Shift+refresh"), through ICoreWebView2::CallDevToolsProtocolMethod, which the
// AreDevToolsEnabled setting (the player's DevTools window) leaves on.

#include <WebView2.h>

#include "page_policy/player_keys.hpp"

namespace shell::win32 {

// Reloads the page of `webview`. Should the engine refuse the call without the cache
// (at once or in its answer), a plain reload goes ahead, so the player still gets one.
void reload_page(ICoreWebView2* webview, reload_kind kind);

} // namespace shell::win32
