#pragma once
// The bridge's transport on WebView2: a page's calls reach the core as web messages, from
// the top-level document and from every frame, and each answer goes back to the document
// that sent its call while that document is still there.

#include <windows.h>

#include <WebView2.h>

#include "loop/backend.hpp"

namespace shell::win32 {

// Carries the page calls of `webview`, a window's first or one built after a failure,
// along `route` until the web view is closed. The window's own link notes, which come
// the same way, go to `window`'s navigation.
void carry_page_calls(ICoreWebView2* webview, HWND window, page_call_route route);

} // namespace shell::win32
