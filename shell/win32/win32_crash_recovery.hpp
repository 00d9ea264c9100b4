#pragma once
// When the engine's processes die or hang under the page. A dead renderer leaves the web
// view usable, and the page is reloaded. A dead browser process takes the web view with
// it, and a new one is built in the same window. A page that stops responding gets a new
// web view too, in the same environment: its renderer is busy and would never take a
// reload, but closing its web view lets it go. Either way the page start-up script then
// restores the player's keys from their backup cookies, as on Linux after a crash.
// Crashes and hangs count in one budget; a browser process or a page that keeps failing,
// or a web view that cannot be rebuilt, ends the client rather than leaving a dead window.
// A frame's own renderer is left alone: the engine puts its error page in that frame, and
// the game page around it goes on.
//
// WebView2 calls made here: ICoreWebView2::add_ProcessFailed,
// ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind, ICoreWebView2::Reload,
// ICoreWebView2::add_ContentLoading and ICoreWebView2::get_Source (the address to come
// back to); for a new web view what the window's rebuild calls.

#include <windows.h>

#include <WebView2.h>

#include <functional>
#include <string>

#include "loop/backend.hpp"

namespace shell::win32 {

// Builds a new web view in the window, showing `address`, in a new environment when the
// old one died with its browser process. Done at once when the window was closed meanwhile.
using webview_rebuild = std::function<result<void>(const std::string& address, bool environment_died)>;

// Watches `webview`, the window's first or one built after a failure. The reload budget
// and the address to come back to stay with the window across its web views.
void recover_from_process_failures(HWND window, ICoreWebView2* webview, backend& platform,
                                   const std::string& start_address, webview_rebuild rebuild);

} // namespace shell::win32
