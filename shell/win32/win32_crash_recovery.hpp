#pragma once
// When the engine's processes die or hang under the page, by the shared recovery policy
// (recovery_policy): a dead renderer leaves the web view usable, and the page is reloaded;
// a dead browser process takes the web view with it, and a new one is built in the same
// window; a page that stops responding gets a new web view in the same environment (its
// renderer would never take a reload, but closing its web view lets it go). The page
// start-up script then restores the player's keys from their backup cookies.
//
// The engine's first report that a page is unresponsive may come while it is only busy;
// the page is then asked a question (ExecuteScript, which a hung page never answers), and
// only a page still silent at the policy's hang wait counts as hung. Past the budget the
// client gives up without closing the window: it shows its own page saying what happened,
// with Reload. The key table's reload keys are the player's reload everywhere
// (reload_for_the_player): a new budget, and a page that does not answer within the
// player's patience gets a new web view at once. A
// frame's own renderer is left alone: the engine puts its error page in that frame.
//
// WebView2 calls made here: ICoreWebView2::add_ProcessFailed,
// ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind, ICoreWebView2::Reload,
// ExecuteScript, NavigateToString, Navigate, add_ContentLoading, get_Source,
// CallDevToolsProtocolMethod (win32_page_reload); for a new web view what the window's
// rebuild calls.

#include <windows.h>

#include <WebView2.h>

#include <functional>
#include <string>

#include "loop/backend.hpp"
#include "page_policy/player_keys.hpp"
#include "win32_features.hpp"

namespace shell::win32 {

// feature::recover_from_process_failures (features.hpp): watches the web view, the window's
// first or one built after a failure. The budget and the address to come back to stay with
// the window across its web views.

// The player's reload of the page in `window` (showing `webview`): a new budget; a page
// that does not answer within the player's patience gets a new web view; on the gave-up
// page the game comes back; on the offline page the site is tried at once.
void reload_for_the_player(HWND window, ICoreWebView2* webview, reload_kind kind);

} // namespace shell::win32
