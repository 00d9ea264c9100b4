#pragma once
// Drops on WebView2: nothing dropped on the window replaces the game; the page's own drop
// handlers still get it. There are no isolated script worlds here, so the guard is a
// document script in every frame.

#include "win32_features.hpp"

// feature::guard_drops (features.hpp): adds the drop guard to the web view's document scripts.
