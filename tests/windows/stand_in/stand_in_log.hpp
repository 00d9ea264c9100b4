#pragma once
// The stand-in's record of what the host asked of it, one JSON object a line, in order,
// in the file that QUILLABRONT_STANDIN_LOG names (nothing is written without it).

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "win32_text.hpp"

namespace stand_in {

// Appends {"n": <sequence number>, "what": what, ...details} and flushes it at once, so a
// reader sees each entry as it happens.
void log(std::string_view what, nlohmann::json details = nlohmann::json::object());

// The shell's own conversions; narrow also takes the null strings a host may pass.
std::string narrow(const wchar_t* text);
using shell::win32::widen;

} // namespace stand_in
