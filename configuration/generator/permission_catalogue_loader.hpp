#pragma once
// Reads the shell's permission catalogue (one JSON file a module) and grant records,
// checking every field; errors name the file and the field.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/permissions.hpp"
#include "shell/result.hpp"

namespace generator {

// Who may call what: the input the grant table is derived from.
struct grant_record {
    std::string source;                    // where it was read from, for messages
    std::string identifier;
    std::string description;
    std::vector<std::string> windows;      // glob patterns, not yet parsed
    std::vector<std::string> webviews;
    bool local = true;
    std::vector<std::string> remote_urls;
    std::vector<std::string> permissions;  // "<module>:<identifier>"
};

struct permission_reference {
    std::string module;
    std::string identifier;
};

// "<module>:<identifier>" split at the last ':'; a reference without ':' names a permission
// of `context_module`, or nothing when there is no context. Null when malformed.
std::optional<permission_reference> split_reference(std::string_view reference, std::string_view context_module = {});

// Every *.json file of `folder`, one module each. Group members must name known permissions.
shell::result<shell::permission_catalogue> load_permission_catalogue(const std::filesystem::path& folder);
shell::result<shell::permission_module> parse_permission_module(const nlohmann::json& document, const std::string& source);

shell::result<grant_record> load_grant_record(const std::filesystem::path& file);
shell::result<grant_record> parse_grant_record(const nlohmann::json& document, const std::string& source);

} // namespace generator
