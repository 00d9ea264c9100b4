#pragma once
// Which window or web view a built-in command acts on. A page reaches only its own:
// with no "label" argument the caller's window (web view) is meant; a "label" may
// name it, and naming any other one is refused, so the grant for window "main"
// never turns into a handle on another window.

#include <string>

#include "builtins/builtin_args.hpp"
#include "builtins/builtin_commands.hpp"

namespace shell {

result<std::string> addressed_window(const builtin_call& call, const builtin_args& args);
result<std::string> addressed_webview(const builtin_call& call, const builtin_args& args);

} // namespace shell
