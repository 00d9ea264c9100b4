#pragma once
// The stand-in's record of what the host asked of it, one JSON object a line, in order,
// in the file that QUILLABRONT_STANDIN_LOG names (nothing is written without it).

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace stand_in {

// Appends {"n": <sequence number>, "what": what, ...details} and flushes it at once, so a
// reader sees each entry as it happens.
void log(std::string_view what, nlohmann::json details = nlohmann::json::object());

std::string narrow(const wchar_t* text);
std::wstring widen(std::string_view text);

} // namespace stand_in
