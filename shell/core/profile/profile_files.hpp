#pragma once
// The few small files the client keeps of its own beside the engine's (the permission
// answers, the support log): read whole, replaced whole, or appended to, with the
// system's own calls on each platform (no streams: see profile_folder.hpp). Files it
// creates are the player's alone where the platform goes by file modes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "profile/profile_folder.hpp"
#include "shell/result.hpp"

namespace shell {

// `folder` and `name` joined with the platform's separator; `name` is UTF-8.
native_path path_in(const native_path& folder, std::string_view name);

// The file's bytes; error_code::not_found when it does not exist, invalid_input when it is
// larger than `limit`.
result<std::string> read_small_file(const native_path& file, std::size_t limit);

// Writes `content` to a file beside `file`, then renames it over `file`: a reader sees
// the old content or the new, never half.
result<void> replace_file(const native_path& file, std::string_view content);

// Appends `text` to `file`, creating it.
result<void> append_to_file(const native_path& file, std::string_view text);

// The file's size, or nothing when it does not exist or cannot be seen.
std::optional<std::uint64_t> file_size(const native_path& file);

// Whether anything (file, folder, link, even a dangling one) has the name.
bool name_taken(const native_path& path);

// Renames `from` to `to`, replacing what `to` names.
result<void> move_replacing(const native_path& from, const native_path& to);

} // namespace shell
