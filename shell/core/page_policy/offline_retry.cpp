#include "page_policy/offline_retry.hpp"

#include "page_policy/offline_page.hpp"

namespace shell {

std::chrono::seconds offline_retry::load_failed() { return offline_retry_delay(++failures_); }

void offline_retry::page_arrived(bool shown) {
    own_page_pending_ = false;
    offline_shown_ = shown;
}

void offline_retry::site_answered() {
    offline_shown_ = false;
    failures_ = 0;
}

} // namespace shell
