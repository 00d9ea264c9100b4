// The app module: what the application is.

#include "builtins/builtin_commands.hpp"
#include "loop/runtime.hpp"

namespace shell {

namespace {
// The shell's own version, which the app module reports beside the application's.
constexpr const char* shell_version = "0.7.6";
} // namespace

void register_app_commands(builtin_commands& table) {
    table.add("app", "name", [](const builtin_call& c) -> result<nlohmann::json> { return nlohmann::json(c.rt.ctx().package.name); });
    table.add("app", "version", [](const builtin_call& c) -> result<nlohmann::json> {
        return nlohmann::json(c.rt.ctx().package.version.to_string());
    });
    table.add("app", "identifier", [](const builtin_call& c) -> result<nlohmann::json> {
        return nlohmann::json(c.rt.ctx().config.identifier);
    });
    table.add("app", "shell_version", [](const builtin_call&) -> result<nlohmann::json> { return nlohmann::json(shell_version); });
    // The running program is never a bundle of its own (no installer-specific behaviour).
    table.add("app", "bundle_type", [](const builtin_call&) -> result<nlohmann::json> { return nlohmann::json(nullptr); });
}

} // namespace shell
