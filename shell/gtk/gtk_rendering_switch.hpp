#pragma once
// Hands a web view that paints without compositing over to WebKit's compositing once its
// frames fall behind the display (rendering_choice.hpp, compositing_switch).

#include <webkit/webkit.h>

namespace shell::gtk {

// Watches the frames of the web view's window from its realization until the switch is
// made or the view goes; the watch is the view's own and ends with it.
void watch_frames_for_compositing(WebKitWebView* webview);

} // namespace shell::gtk
