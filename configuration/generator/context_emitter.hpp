#pragma once
// Writes the generated C++ source that assembles the application context.

#include <string>
#include <vector>

#include "app_config.hpp"

namespace generator {

struct context_inputs {
    app_config config;
    std::vector<unsigned char> default_icon_rgba;  // 16 x 16 x 4
    // Source text defining shell::generated::make_permission_set().
    std::string permission_set_source;
};

std::string emit_context_source(const context_inputs& inputs);

} // namespace generator
