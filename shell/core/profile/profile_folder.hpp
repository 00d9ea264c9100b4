#pragma once
// The web view's profile folders (data and cache), made ready before the engine starts:
// created, kept to the player's account where the platform goes by file modes, and
// proven writable. A folder the engine could not use then ends the start with one clear
// error instead of an abort inside the engine.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell {

enum class folder_access {
    inherited,   // the folder keeps what its parent passes on (Windows ACLs)
    owner_only,  // 0700 on the folder; no group or other bits on anything under it
};

// What an entry under the folder whose modes cannot be changed (another account's file,
// left by a run under sudo) does to the start.
enum class unchangeable_entries {
    refuse,  // the data folder: the player's data stays private or the start ends
    leave,   // the cache: disposable, and unreachable for others inside the 0700 folder
};

struct folder_outcome {
    std::size_t entries_left = 0;  // entries left as they were, with `leave`
    std::string first_left;        // the first of them and why it was left
};

// Creates `folder` as mkdir -p would, applies `access`, then creates (never opens an
// existing name: O_EXCL, CREATE_NEW) and removes a probe file in it. Errors read
// "cannot use the <role> <folder>: <reason>".
//
// With owner_only the folder must be the player's: one owned by another account is
// refused, and so is a symbolic link in its place unless the link and the folder it
// names are both the player's (the player's own way to keep the profile elsewhere).
// Symbolic links under the folder are neither followed nor changed, and modes are only
// written where they differ, so a read-only folder that is already private fails on the
// probe with the file system's own reason.
//
// The folder is named in the system's own characters (a std::filesystem::path converts):
// on Windows the function uses the system's calls alone, since std::filesystem's paths
// bring the stream and locale library into the executable.
using native_path = std::filesystem::path::string_type;

// The path as UTF-8, for messages and the log.
std::string path_text(const native_path& path);

// The application identifier names the profile's folders, one name under the platform's
// own folder: refused when it is empty, "." or "..", or holds a separator, a drive colon
// or a control character, anything that would step elsewhere.
result<void> check_identifier_names_a_folder(std::string_view identifier);
result<folder_outcome> prepare_profile_folder(const native_path& folder, std::string_view role, folder_access access,
                                              unchangeable_entries unchangeable = unchangeable_entries::refuse);

} // namespace shell
