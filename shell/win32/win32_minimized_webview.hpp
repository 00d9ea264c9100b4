#pragma once
// A minimized window's web view is hidden: the WebView2 reference asks hosts to set
// put_IsVisible(FALSE) while the window is minimized. Rendering stops; timers, network
// and sound go on, so the game keeps up with its server.

#include "win32_features.hpp"

// feature::hide_webview_while_minimized (features.hpp): hides the web view whenever
// the window is minimized, and shows it again when the window comes back; a web view built
// while the window is minimized starts hidden. Called for each web view the window gets.
