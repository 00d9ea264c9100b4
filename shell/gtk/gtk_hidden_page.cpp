#include "gtk_hidden_page.hpp"

#include "gtk_engine_features.hpp"

void shell::feature::keep_timers_running_when_hidden(engine_options& options) {
    using gtk::set_engine_feature;
    set_engine_feature(options.settings, "HiddenPageDOMTimerThrottling", false);
    set_engine_feature(options.settings, "HiddenPageDOMTimerThrottlingAutoIncreases", false);
    set_engine_feature(options.settings, "PageVisibilityBasedProcessSuppression", false);
}
