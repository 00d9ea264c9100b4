#include "win32_hidden_page.hpp"

#include "win32_environment_options.hpp"

void shell::feature::keep_timers_running_when_hidden(engine_options& options) {
    win32::add_browser_argument(options, L"--disable-background-timer-throttling");
    win32::add_browser_argument(options, L"--disable-features=IntensiveWakeUpThrottling");
}
