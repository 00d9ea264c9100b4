#pragma once
// The setup routine: opens the main window.

#include <optional>
#include <string>
#include <string_view>

#include "shell/app.hpp"
#include "shell/context.hpp"

namespace quillabront {

// Where the game is when the configuration does not say: the site's root, written
// without its trailing slash; parsing adds it.
inline constexpr std::string_view builtin_game_site = "https://play.quillabront.com";

// The frontend location's serialization when it holds a URL, else the built-in address.
std::string start_address_text(const std::optional<shell::frontend_location>& frontend);

// The page start-up script, compiled in from src/page-start-up-script.
extern const std::string_view page_start_up_script;

shell::result<void> setup(shell::app& app);

} // namespace quillabront
