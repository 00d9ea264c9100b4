#pragma once
// The bridge's page script (shell/bridge/bridge_script.js): the host's global API object
// and the page side of the message protocol. Injected first, in every frame, when the
// configuration turns the global API on.

#include <string_view>

namespace shell {

// Compiled into the shell by the build.
extern const std::string_view bridge_script;

} // namespace shell
