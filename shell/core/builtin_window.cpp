// The window module: queries answer from the real window; two commands change it.

#include "builtin_commands.hpp"
#include "runtime.hpp"

namespace shell {

// Both commands act on the caller's own window and ignore a "label" argument; an error from the
// platform is passed on as the command's error.
void register_window_commands(builtin_commands& table) {
    table.add("window", "is_fullscreen", [](const builtin_call& c) -> result<nlohmann::json> {
        auto on = c.rt.platform().is_fullscreen(c.window_label);
        if (!on) return std::move(on).error_value();
        return nlohmann::json(*on);
    });
    table.add("window", "set_fullscreen", [](const builtin_call& c) -> result<nlohmann::json> {
        // Non-object arguments take the end iterator here, and the test below checks is_object
        // again first, so value is dereferenced only when it points at a member.
        const auto value = c.args.is_object() ? c.args.find("value") : c.args.end();
        if (!c.args.is_object() || value == c.args.end() || !value->is_boolean())
            return make_error(error_code::invalid_input, "set_fullscreen needs a boolean argument \"value\"");
        if (auto done = c.rt.platform().set_fullscreen(c.window_label, value->get<bool>()); !done)
            return std::move(done).error_value();
        return nlohmann::json(nullptr);
    });
}

} // namespace shell
