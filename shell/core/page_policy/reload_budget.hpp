#pragma once
// Automatic reloads after the engine's page process crashes or hangs, one budget for
// both, limited so that a page that keeps killing or freezing its process is not
// reloaded for ever.

#include <chrono>
#include <deque>

namespace shell {

class reload_budget {
public:
    using clock = std::chrono::steady_clock;
    static constexpr int max_reloads = 3;
    static constexpr std::chrono::seconds window{60};

    // True, and counted, when one more reload fits within the window ending at `now`.
    bool take(clock::time_point now);

private:
    std::deque<clock::time_point> reloads_;  // oldest first
};

} // namespace shell
