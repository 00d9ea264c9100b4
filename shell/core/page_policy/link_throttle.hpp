#pragma once
// A flood of outside links (a page that opens a hundred addresses on one click) opens one
// browser window: an address asked for within a second of the last one that went to the
// browser is dropped. Each window keeps its own.

#include <chrono>
#include <optional>

namespace shell {

class link_throttle {
public:
    using clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds gap{1};

    // True when an address asked for at `now` goes to the browser; it is then the last one.
    bool may_open(clock::time_point now);

private:
    std::optional<clock::time_point> last_opened_;
};

} // namespace shell
