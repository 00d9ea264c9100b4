// The event module.

#include "builtin_commands.hpp"
#include "runtime.hpp"

namespace shell {

void register_event_commands(builtin_commands&) {}

} // namespace shell
