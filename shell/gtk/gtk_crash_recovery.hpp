#pragma once
// Brings a page back after its web content process dies under it.

#include <webkit/webkit.h>

namespace shell::gtk {

// Automatic reloads allowed within one crash window; a page that keeps killing its
// process is then left as it is, and the window stays open.
inline constexpr int max_automatic_reloads = 3;
inline constexpr gint64 crash_window_us = 60 * G_USEC_PER_SEC;

// Reloads `webview`'s page whenever its web process crashes or exceeds its memory limit
// (not when it was ended on purpose), within the limit above.
void recover_from_web_process_crashes(WebKitWebView* webview);

} // namespace shell::gtk
