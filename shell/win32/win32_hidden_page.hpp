#pragma once
// A minimized or hidden game keeps running. A hidden page's chained timers are otherwise
// aligned to once a minute after five minutes hidden (Chromium's intensive wake-up
// throttling), and a game that keeps its connection alive with a timer drops out. The
// reference says --disable-features lists are merged with the engine's own, so this one
// takes nothing else away.

#include "win32_features.hpp"

// feature::keep_timers_running_when_hidden (features.hpp): the switch among the
// environment's browser arguments.
