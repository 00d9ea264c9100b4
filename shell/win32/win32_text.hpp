#pragma once
// Text between the shell (UTF-8) and Win32 (UTF-16), and HRESULTs as shell errors.

#include <windows.h>

#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell::win32 {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// "<what> failed: <system message> (0x8007....)".
error hresult_error(std::string_view what, HRESULT code);

} // namespace shell::win32
