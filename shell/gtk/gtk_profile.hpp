#pragma once
// The engine's profile on Linux: its data and cache folders, named after the application
// identifier, private to the player's account and writable before the engine starts.

#include <filesystem>
#include <functional>
#include <string>

#include "shell/result.hpp"

namespace shell::gtk {

struct profile_folders {
    std::filesystem::path data;
    std::filesystem::path cache;
    std::filesystem::path cookies;  // the cookie database, in the data folder
};

// The data folder for `identifier`: $XDG_DATA_HOME/<identifier>, by default under
// ~/.local/share. The client's own files (the permission answers) live there too.
std::filesystem::path data_folder(const std::string& identifier);

// Makes both folders ready (created, 0700, contents without group or other access,
// writable), moves a cookie database that is no database aside, and sets the process's
// umask to 077, so that what the engine's helper processes write there later, which
// inherit it, is private too.
result<profile_folders> prepare_profile(const std::string& identifier);

// Runs `launch` under the player's own umask, for programs started on the player's
// behalf (the default browser), whose files are none of the profile's business.
void with_player_umask(const std::function<void()>& launch);

} // namespace shell::gtk
