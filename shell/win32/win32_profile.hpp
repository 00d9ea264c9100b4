#pragma once
// The client's data folder: the engine's profile (EBWebView) and the client's own files
// beside it (the permission answers, the support log).

#include <string>

#include "shell/result.hpp"

namespace shell::win32 {

// <local application data>\<identifier>; an identifier that would step elsewhere is refused.
result<std::wstring> data_folder(const std::string& identifier);

} // namespace shell::win32
