#pragma once
// Sound from the start: the engine's default keeps a page's audio silent until a click,
// which a game's music and effects cannot wait for. Chromium's autoplay switch holds for
// every page the window shows, the game's and any other.

#include "win32_features.hpp"

// feature::sound_from_the_start (features.hpp): the switch among the environment's browser
// arguments.
