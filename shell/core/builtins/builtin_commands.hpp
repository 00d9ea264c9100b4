#pragma once
// The shell's own commands ("plugin:<module>|<command>") that pages may call when
// the permission check admits them.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace shell {

class runtime;

struct builtin_call {
    runtime& rt;
    std::string window_label;
    std::string webview_label;
    const nlohmann::json& args;
    bool from_frame = false;  // the call came from a frame, not the web view's top document
};

using builtin_function = std::function<result<nlohmann::json>(const builtin_call&)>;

class builtin_commands {
public:
    builtin_commands();
    // The command offered under a full name, or nullptr.
    const builtin_function* find(std::string_view name) const;
    void add(std::string module, std::string command, builtin_function function);

private:
    std::map<std::string, builtin_function, std::less<>> table_;
};

// One registration function per module, each in its own file.
void register_app_commands(builtin_commands& table);
void register_event_commands(builtin_commands& table);
void register_path_commands(builtin_commands& table);
void register_webview_commands(builtin_commands& table);
void register_window_commands(builtin_commands& table);

} // namespace shell
