#pragma once
// Typed reading of a built-in command's arguments. Every reader checks presence and
// type first, so no JSON exception can escape, and names the command and argument in
// its error ("set_fullscreen: argument \"value\" must be a boolean").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace shell {

class builtin_args {
public:
    // `command` is the short name used in error texts; `args` must outlive the reader.
    builtin_args(std::string_view command, const nlohmann::json& args);

    // Null arguments read as an empty object; anything else but an object is an error.
    result<void> check_object() const;

    result<bool> boolean(std::string_view name) const;
    result<double> number(std::string_view name) const;
    result<std::uint64_t> unsigned_integer(std::string_view name) const;
    result<std::string> string(std::string_view name) const;
    result<std::vector<std::string>> strings(std::string_view name) const;
    // Absent or null reads as nullopt; present must be a string.
    result<std::optional<std::string>> optional_string(std::string_view name) const;
    // The raw value, or nullptr when absent; for arguments of any type.
    const nlohmann::json* find(std::string_view name) const;

    // "<command>: <text>" as an invalid-input error.
    error fail(std::string_view text) const;

private:
    error missing(std::string_view name, std::string_view kind) const;
    error wrong(std::string_view name, std::string_view kind) const;

    std::string command_;
    const nlohmann::json& args_;
};

} // namespace shell
