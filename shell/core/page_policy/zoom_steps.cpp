#include "page_policy/zoom_steps.hpp"

#include <iterator>

namespace shell {

double next_zoom_level(double current, int direction) {
    // Levels within a hair of `current` count as it, so a level set from the table moves on.
    constexpr double near = 0.001;
    if (direction > 0) {
        for (double level : zoom_levels)
            if (level > current + near) return level;
    } else if (direction < 0) {
        for (auto it = std::rbegin(zoom_levels); it != std::rend(zoom_levels); ++it)
            if (*it < current - near) return *it;
    }
    return current;
}

} // namespace shell
