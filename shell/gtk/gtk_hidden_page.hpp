#pragma once
// A minimized or hidden game keeps running. The engine's default slows a hidden page's
// timers (a one-second interval fired every two seconds) and lets its process idle; a
// game then falls behind its server. Rendering may still stop while nothing is seen.

#include "gtk_features.hpp"

// feature::keep_timers_running_when_hidden (features.hpp): the web view's settings without
// the engine's throttling of hidden pages.
