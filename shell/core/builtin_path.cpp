// The path module.

#include "builtin_commands.hpp"
#include "runtime.hpp"

namespace shell {

void register_path_commands(builtin_commands&) {}

} // namespace shell
