#pragma once
// The zoom steps the player's keys go through, as browsers offer them, on every engine.

namespace shell {

// Zoom levels offered in turn (1.0 is 100 %).
inline constexpr double zoom_levels[] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                         1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0};

// The next level from `current` in `direction` (+1 larger, -1 smaller), or `current` at an
// end. A level set by other means (the wheel, a pinch) moves to the next step of the table.
double next_zoom_level(double current, int direction);

} // namespace shell
