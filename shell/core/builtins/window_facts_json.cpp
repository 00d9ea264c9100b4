/*
 * Converts positions, sizes and monitors to JSON objects, with monitor_json building its nested
 * parts from the other two converters.
 */
#include "builtins/window_facts_json.hpp"

namespace shell {

nlohmann::json position_json(const physical_position& position) { return {{"x", position.x}, {"y", position.y}}; }

nlohmann::json size_json(const physical_size& size) { return {{"width", size.width}, {"height", size.height}}; }

nlohmann::json monitor_json(const monitor_facts& monitor) {
    // A monitor without a name keeps the key, with null as its value, so pages find the same keys
    // either way.
    return {{"name", monitor.name ? nlohmann::json(*monitor.name) : nlohmann::json(nullptr)},
            {"position", position_json(monitor.position)},
            {"size", size_json(monitor.size)},
            {"workArea", {{"position", position_json(monitor.work_area_position)},
                          {"size", size_json(monitor.work_area_size)}}},
            {"scaleFactor", monitor.scale_factor}};
}

} // namespace shell
