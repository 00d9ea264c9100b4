#pragma once
// Watches, from inside the client, the order in which it sets itself up: the first call of
// each of SetProcessDpiAwarenessContext, CoInitializeEx and CreateWindowExW is logged
// ("first call"), so the driver can tell that DPI awareness came before COM and any window.

namespace stand_in {

// Redirects those imports of the executable through the watchers; run once, at load.
void watch_set_up_order();

} // namespace stand_in
