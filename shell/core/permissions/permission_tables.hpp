#pragma once
// The permission set's compiled-in form, written by the configuration generator.

#include <cstdint>
#include <span>
#include <string_view>

#include "shell/permissions.hpp"
#include "shell/result.hpp"

namespace shell {

// Flat constant tables that generated code hands to assemble_permission_set.

namespace permission_tables {

// A run of entries in one of the string arrays.
struct span_ref {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

struct permission_row {
    std::uint32_t module = 0;   // index into modules
    std::string_view identifier;
    std::string_view description;
    span_ref allow;             // into names
    span_ref deny;              // into names
    span_ref members;           // into names
};

struct grant_row {
    std::string_view command;
    span_ref windows;           // into patterns
    span_ref webviews;          // into patterns
    bool remote = false;
    span_ref remote_urls;       // into patterns
    bool has_scope = false;
    std::uint64_t scope = 0;
};

struct scope_row {
    std::uint64_t id = 0;       // command scopes
    std::string_view module;    // global scopes
    span_ref allow;             // into names, JSON texts
    span_ref deny;
};

struct view {
    std::span<const std::string_view> modules;
    std::span<const permission_row> permissions;
    std::span<const std::string_view> names;
    std::span<const std::string_view> patterns;
    std::span<const grant_row> grants;
    std::span<const grant_row> denies;
    std::span<const scope_row> command_scopes;
    std::span<const scope_row> global_scopes;
    bool app_command_list = false;
};

} // namespace permission_tables

// Builds the set from the tables, parsing every pattern; fails on a pattern that does not
// parse, an index out of range or a duplicate entry.
result<permission_set> assemble_permission_set(const permission_tables::view& tables);

} // namespace shell
