#pragma once
// Top-level navigations on WebKitGTK: a link the player clicks to another site opens in
// the default browser and the game stays; what the site drives itself stays in the window;
// local files (a dropped file) never open.

#include "gtk_features.hpp"

// feature::keep_navigations_on_the_game (features.hpp): decides the web view's own
// navigations for as long as it lives.
