/*
 * Keeps a sliding log of accepted reload times, in which a refused request leaves no entry.
 */
#include "page_policy/reload_budget.hpp"

namespace shell {

bool reload_budget::take(clock::time_point now) {
    while (!reloads_.empty() && now - reloads_.front() >= window) reloads_.pop_front();
    if (static_cast<int>(reloads_.size()) >= max_reloads) return false;
    reloads_.push_back(now);
    return true;
}

} // namespace shell
