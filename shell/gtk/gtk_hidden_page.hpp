#pragma once
// A minimized or hidden game keeps running. The engine's default slows a hidden page's
// timers (a one-second interval fired every two seconds) and lets its process idle; a
// game then falls behind its server. Rendering may still stop while nothing is seen.

#include <webkit/webkit.h>

namespace shell::gtk {

void keep_timers_running_when_hidden(WebKitSettings* settings);

} // namespace shell::gtk
