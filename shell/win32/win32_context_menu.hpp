#pragma once
// The web view's own context menu on WebView2 as the menu's rule
// (page_policy/context_menu.hpp) keeps it: editing and copying stay; browser items (Back,
// Forward, Reload, Save as, Print, Open in new window, Inspect...) and the page's media
// controls go, and a menu left with nothing in it is not shown. A page that handles
// "contextmenu" itself never reaches this menu.

#include "win32_features.hpp"

// feature::trim_context_menus (features.hpp): trims every context menu the web view shows
// for as long as it raises events. Runtimes too old for ContextMenuRequested keep their
// full menu.
