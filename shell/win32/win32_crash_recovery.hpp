#pragma once
// When the engine's processes die or hang under the page, by the shared recovery policy
// (recovery_policy): a dead renderer leaves the web view usable, and the page is reloaded;
// a dead browser process takes the web view with it, and a new one is built in the same
// window once the old browser process has let go of the profile (BrowserProcessExited,
// or a bounded wait when it does not come, since the two events come in no fixed order);
// a page that stops responding gets a new web view in the same environment (its
// renderer would never take a reload, but closing its web view lets it go). The page
// start-up script then restores the player's keys from their backup cookies.
//
// A web view that cannot be made is tried again after waits that double
// (rebuild_attempts); when none can be made at all the window shows the client's own
// message with Retry (and F5). The window never closes for any of this.
//
// The page is asked a question every second (ExecuteScript, which a hung page never
// answers), so a hang is found whether or not the player touches the game; the engine's
// own unresponsive report counts too. Only a started document is judged: a script sent
// during a navigation runs in the next document, so a slow server is no hang. A page
// still silent at the policy's hang wait counts as hung. Past the budget the client gives
// up without closing the window: it shows its own page saying what happened, with
// Reload. F5 and Ctrl+R are the player's reload everywhere: a new budget, and a started
// page that does not answer within the player's patience gets a new web view at once;
// during a navigation it is a plain reload. The keys come from the window's key handler
// (win32_player_keys), which asks the core key table. A frame's own renderer is left
// alone: the engine puts its error page in that frame.
//
// WebView2 calls made here: ICoreWebView2::add_ProcessFailed,
// ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind, ICoreWebView2::Reload,
// ExecuteScript, NavigateToString, Navigate, add_NavigationStarting, add_ContentLoading,
// add_NavigationCompleted, get_Source; ICoreWebView2Environment5::add_BrowserProcessExited
// (runtime 1.0.992.28; without it the bounded wait); for a new web view what the window's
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
// first or one built after a failure, made in the set-up's environment. The budget and the
// address to come back to stay with the window across its web views.

// The player's reload in `window` (the key table's reload keys): a new budget; a started
// page that does not answer within the player's patience gets a new web view; a page
// still loading is reloaded as it is; on the client's page the game comes back; on the
// offline page the site is tried at once.
void reload_for_the_player(HWND window, ICoreWebView2* webview, reload_kind kind);

} // namespace shell::win32
