#include "page_policy/link_throttle.hpp"

namespace shell {

bool link_throttle::may_open(clock::time_point now) {
    // A clock that went back (another clock's time) counts as within the gap.
    if (last_opened_ && now - *last_opened_ < gap) return false;
    last_opened_ = now;
    return true;
}

} // namespace shell
