#include "page_policy/rebuild_attempts.hpp"

namespace shell {

std::optional<std::chrono::milliseconds> rebuild_attempts::failed() {
    ++failed_in_a_row_;
    if (failed_in_a_row_ > retries) return std::nullopt;
    return std::chrono::milliseconds(first_wait) * (1 << (failed_in_a_row_ - 1));
}

} // namespace shell
