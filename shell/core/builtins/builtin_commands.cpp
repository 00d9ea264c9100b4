/*
 * Fills the command table at construction by letting each module register its functions, which are
 * then looked up by full name.
 */
#include "builtins/builtin_commands.hpp"

namespace shell {

builtin_commands::builtin_commands() {
    register_app_commands(*this);
    register_event_commands(*this);
    register_path_commands(*this);
    register_webview_commands(*this);
    register_window_commands(*this);
}

const builtin_function* builtin_commands::find(std::string_view name) const {
    const auto it = table_.find(name);
    return it == table_.end() ? nullptr : &it->second;
}

void builtin_commands::add(std::string module, std::string command, builtin_function function) {
    // Module "path" and command "join" give the key "plugin:path|join"; adding a name again
    // replaces its function.
    table_.insert_or_assign("plugin:" + module + "|" + command, std::move(function));
}

} // namespace shell
