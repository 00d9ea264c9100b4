#pragma once
// The support log on Linux: $XDG_STATE_HOME/<identifier>/support.log (by default under
// ~/.local/state), opened at the first window before the engine is touched, so that a
// start that fails is in it, with a line naming the client's and the
// engine's versions. The other features write their own events to it.

#include <string>

namespace shell::gtk {

// Opens the log unless it is open and writes the start line; a folder that cannot be used
// is said on stderr and the client goes on without a log.
void start_support_log(const std::string& identifier, const std::string& client_version);

} // namespace shell::gtk
