#pragma once
// The client's data folder: the engine's profile (EBWebView) and the client's own files
// beside it (the permission answers, the support log).

#include <string>

#include "shell/result.hpp"

namespace shell::win32 {

// <local application data>\<identifier>; an identifier that would step elsewhere is refused.
result<std::wstring> data_folder(const std::string& identifier);

// Readies the engine's cookie database in `folder` before the engine opens it, as on every
// engine (profile/damaged_database.hpp), telling the player on the standard error stream
// what was done. An error only for a stale journal that stays.
result<void> prepare_cookie_database(const std::wstring& folder);

} // namespace shell::win32
