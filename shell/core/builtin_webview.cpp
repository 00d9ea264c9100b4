// The webview module.

#include "builtin_commands.hpp"
#include "runtime.hpp"

namespace shell {

void register_webview_commands(builtin_commands&) {}

} // namespace shell
