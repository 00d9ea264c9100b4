#pragma once
// The web view's profile folders (data and cache), made ready before the engine starts:
// created, kept to the player's account where the platform goes by file modes, and
// proven writable. A folder the engine could not use then ends the start with one clear
// error instead of an abort inside the engine.

#include <filesystem>
#include <string_view>

#include "shell/result.hpp"

namespace shell {

enum class folder_access {
    inherited,   // the folder keeps what its parent passes on (Windows ACLs)
    owner_only,  // 0700 on the folder; no group or other bits on anything under it
};

// Creates `folder` as mkdir -p would, applies `access`, then writes and removes a probe
// file in it. Errors read "cannot use the <role> <folder>: <reason>". With owner_only,
// symbolic links under the folder are neither followed nor changed, and modes are only
// written where they differ, so a read-only folder that is already private fails on the
// probe with the file system's own reason.
result<void> prepare_profile_folder(const std::filesystem::path& folder, std::string_view role,
                                    folder_access access);

} // namespace shell
