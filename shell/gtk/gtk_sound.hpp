#pragma once
// Sound from the start: the engine's default keeps a page's audio silent until a click
// (an AudioContext stays "suspended", audio.play() rejects), which a game's music and
// effects cannot wait for. Every site shown in the window gets this: the window only
// shows what the game site put there (its pages, its sign-in round trips, its frames),
// while pages of other sites that the player opens go to the browser.

#include "gtk_features.hpp"

// feature::sound_from_the_start (features.hpp): the autoplay policy a web view is made with.
