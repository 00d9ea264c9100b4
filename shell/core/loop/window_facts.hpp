#pragma once
// What a backend reports about a window and the monitors, for the built-in queries.

#include <cstdint>
#include <optional>
#include <string>

namespace shell {

struct physical_position {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct physical_size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct monitor_facts {
    std::optional<std::string> name;
    physical_position position;
    physical_size size;
    physical_position work_area_position;
    physical_size work_area_size;
    double scale_factor = 1.0;
};

struct window_facts {
    std::string title;
    physical_position inner_position;
    physical_size inner_size;
    physical_position outer_position;
    physical_size outer_size;
    double scale_factor = 1.0;
    bool fullscreen = false;
    bool maximized = false;
    bool minimized = false;
    bool focused = false;
    bool decorated = true;
    bool resizable = true;
    bool visible = true;
    bool always_on_top = false;
    bool closable = true;
    bool minimizable = true;
    bool maximizable = true;
    bool enabled = true;
    std::string theme = "light";
    std::optional<monitor_facts> current_monitor;
    std::optional<physical_position> cursor_position;
};

} // namespace shell
