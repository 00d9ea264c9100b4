#pragma once
// The web view's own context menu as the menu's rule (page_policy/context_menu.hpp) keeps
// it: editing and copying stay; browser items and the page's media controls go. A page
// that handles "contextmenu" itself never reaches this menu.

#include "gtk_features.hpp"

// feature::trim_context_menus (features.hpp): trims every context menu the web view shows
// for as long as it lives.
