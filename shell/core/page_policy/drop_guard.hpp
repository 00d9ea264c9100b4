#pragma once
// The page-side half of keeping drops from navigating the window, shared by the backends.

#include <string_view>

namespace shell {

// Script for every frame at document start (shell/pages/drop_guard.js), compiled into
// the shell by the build. Backends run it apart from the page's own scripts.
extern const std::string_view drop_guard_script;

} // namespace shell
