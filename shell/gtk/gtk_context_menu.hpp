#pragma once
// The web view's own context menu without browser items: no Back, Forward, Stop, Reload,
// Open in New Window, Download or Inspect, which strand the player or do nothing in a
// window without an address bar. Editing and copying stay; a page that handles
// "contextmenu" itself never reaches this menu.

#include "gtk_features.hpp"

// feature::trim_context_menus (features.hpp): trims every context menu the web view shows
// for as long as it lives.
