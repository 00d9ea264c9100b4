#pragma once
// Drops on WebKitGTK: nothing dropped on the window replaces the game; the page's own drop
// handlers still get it. Local file addresses are also refused as navigations
// (gtk_navigation), for drops the page stopped before the guard saw them.

#include "gtk_features.hpp"

// feature::guard_drops (features.hpp): adds the drop guard to every frame of the web view.
