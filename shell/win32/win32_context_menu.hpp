#pragma once
// The web view's own context menu on WebView2 without browser items (Back, Forward,
// Reload, Save as, Print, Open in new window, Inspect...): editing and copying stay, and a
// menu left with nothing in it is not shown. A page that handles "contextmenu" itself
// never reaches this menu.

#include <windows.h>

#include <WebView2.h>

namespace shell::win32 {

// Trims every context menu the web view shows for as long as it raises events. Runtimes
// too old for ContextMenuRequested keep their full menu.
void trim_context_menus(ICoreWebView2* webview);

} // namespace shell::win32
