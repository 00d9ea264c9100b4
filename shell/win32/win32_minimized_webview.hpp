#pragma once
// A minimized window's web view is hidden: the WebView2 reference asks hosts to set
// put_IsVisible(FALSE) while the window is minimized. Rendering stops; timers, network
// and sound go on, so the game keeps up with its server.

#include <windows.h>

#include <WebView2.h>

namespace shell::win32 {

// Hides `controller`'s web view whenever `window` is minimized, and shows it again when
// the window comes back; a web view built while the window is minimized starts hidden.
// Called for each web view the window gets.
void hide_webview_while_minimized(HWND window, ICoreWebView2Controller* controller);

} // namespace shell::win32
