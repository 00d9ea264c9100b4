#pragma once
// A minimized or hidden game keeps running at its own pace, as it does on WebKitGTK. A
// hidden page's timers are otherwise held to 1-second aligned wake-ups (Chromium's
// background timer throttling, which --disable-background-timer-throttling turns off),
// and its chained timers to once a minute after five minutes hidden (Chromium's intensive
// wake-up throttling), so that a game that keeps its connection alive with a timer drops
// out. The reference says --disable-features lists are merged with the engine's own, so
// this one takes nothing else away.

#include "win32_features.hpp"

// feature::keep_timers_running_when_hidden (features.hpp): the switches among the
// environment's browser arguments.
