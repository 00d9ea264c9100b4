#pragma once
// No browser chrome over the game. WebView2 starts with a status bar that shows a link's
// address on hover (IsStatusBarEnabled), autofill lists under chat and name fields
// (IsGeneralAutofillEnabled, ICoreWebView2Settings4), pinch zoom that Ctrl+0 does not undo
// (IsPinchZoomEnabled, ICoreWebView2Settings5) and swiping back and forward through the
// history (IsSwipeNavigationEnabled, ICoreWebView2Settings6), all on by default. The last
// two take effect from the next navigation, so this runs before the first one. Runtimes
// without an interface keep that setting's default.

#include "win32_features.hpp"

// feature::turn_browser_chrome_off (features.hpp).
