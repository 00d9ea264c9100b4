#pragma once
// How window and monitor facts look to pages: physical pixels as {"x","y"} and
// {"width","height"}; monitors with their work area and scale factor.

#include <nlohmann/json.hpp>

#include "loop/window_facts.hpp"

namespace shell {

nlohmann::json position_json(const physical_position& position);
nlohmann::json size_json(const physical_size& size);
nlohmann::json monitor_json(const monitor_facts& monitor);

} // namespace shell
