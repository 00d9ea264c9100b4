#include "gtk_hidden_page.hpp"

#include "gtk_engine_features.hpp"

namespace shell::gtk {

void keep_timers_running_when_hidden(WebKitSettings* settings) {
    set_engine_feature(settings, "HiddenPageDOMTimerThrottling", false);
    set_engine_feature(settings, "HiddenPageDOMTimerThrottlingAutoIncreases", false);
    set_engine_feature(settings, "PageVisibilityBasedProcessSuppression", false);
}

} // namespace shell::gtk
