#pragma once
// The bridge's message format, both ways (JSON):
//   call:   {"id": <non-negative integer>, "cmd": <string>, "args": <any, optional>}
//   answer: {"id": <id or null>, "ok": true, "result": <any>} or {"id": ..., "ok": false, "error": <string>}

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace shell::bridge {

// Larger calls are refused unread; the game's calls are a few hundred bytes.
inline constexpr std::size_t max_message_bytes = 1024 * 1024;
// Deeper calls are refused too: copying, comparing or serializing a JSON value recurses
// once per level, so a megabyte of "[" would overflow the stack further down.
inline constexpr int max_nesting_depth = 128;

struct call {
    std::uint64_t id = 0;
    std::string command;
    nlohmann::json args;
};

// A call that could not be read, with its id when one could be found.
struct malformed {
    std::optional<std::uint64_t> id;
    std::string reason;
};

// Why a message of `bytes` (or more, with `at_least`) is refused unread.
std::string oversize_reason(std::size_t bytes, bool at_least);

// Reads one call; never throws. A lone surrogate escaped in its strings reads as U+FFFD.
std::variant<call, malformed> parse_call(std::string_view body);

std::string success_answer(std::optional<std::uint64_t> id, const nlohmann::json& result);
std::string error_answer(std::optional<std::uint64_t> id, std::string_view message);
// The refusal of a call that could not be read, worded once for the shell and every
// backend (a backend refuses an oversized call before it copies the text out).
std::string malformed_answer(const malformed& call);

} // namespace shell::bridge
