#pragma once
// The bridge's transport on WebKitGTK: a page's calls reach the core from a script world
// of the shell's own, and each answer goes back to the call that asked.

#include <webkit/webkit.h>

#include "loop/backend.hpp"

namespace shell::gtk {

// Carries `webview`'s page calls and its new documents along `route`, for as long as the
// web view lives. Made before the web view's other scripts, which call through it.
void carry_page_calls(WebKitWebView* webview, page_call_route route);

} // namespace shell::gtk
