#pragma once
// The command permission set: which built-in commands ("plugin:<module>|<command>")
// a page may call, from which window and web view and from which origin. Built once
// at start-up from compiled-in tables and read only afterwards, under the authority's lock.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/glob.hpp"
#include "shell/result.hpp"
#include "shell/url.hpp"

namespace shell {

// ---- Catalogue: the shell's modules and the permissions that allow or deny their commands.

struct permission {
    std::string identifier;             // "allow-set-fullscreen", "default"
    std::string description;
    std::vector<std::string> allow;     // commands it allows
    std::vector<std::string> deny;      // commands it denies
    std::vector<std::string> members;   // references it stands for (a group)

    friend bool operator==(const permission&, const permission&) = default;
};

struct permission_module {
    std::string name;                                // "core:window"
    std::map<std::string, permission> permissions;   // by identifier

    friend bool operator==(const permission_module&, const permission_module&) = default;
};

struct permission_catalogue {
    std::map<std::string, permission_module> modules;   // by name

    std::size_t permission_count() const;
    // Null when the module or the permission is unknown.
    const permission* find(std::string_view module, std::string_view identifier) const;

    friend bool operator==(const permission_catalogue&, const permission_catalogue&) = default;
};

// ---- Grants.

enum class origin_kind { local, remote };

struct grant {
    std::vector<glob_pattern> windows;       // matched against the calling window's label
    std::vector<glob_pattern> webviews;      // matched against the calling web view's label
    origin_kind origin = origin_kind::local;
    std::vector<glob_pattern> remote_urls;   // remote grants: matched against the page's address
    std::optional<std::uint64_t> scope;      // key into the command scope table
};

// Grants compare by their patterns' texts.
bool operator==(const grant& a, const grant& b);

// Keyed by the full command name as a page sends it; std::string's ordering is byte order.
using grant_table = std::map<std::string, std::vector<grant>>;

// Scope values: JSON texts kept as the build wrote them; no command of the shell reads them yet.
struct permission_scope {
    std::vector<std::string> allow;
    std::vector<std::string> deny;

    friend bool operator==(const permission_scope&, const permission_scope&) = default;
};

struct permission_set {
    grant_table grants;
    grant_table denies;
    std::map<std::uint64_t, permission_scope> command_scopes;
    std::map<std::string, permission_scope> global_scopes;   // by module
    bool app_command_list = false;   // true: application commands are checked too
    permission_catalogue catalogue;

    friend bool operator==(const permission_set&, const permission_set&) = default;
};

// "plugin:" + module without its "core:" part + "|" + command.
std::string full_command_name(std::string_view module, std::string_view command);

// The text a refused call fails with.
std::string acl_refusal_text(std::string_view command);

// ---- Origins.

struct origin_context {
    std::optional<url> frontend;            // the configured frontend location, if any
    std::string own_origin;                 // where the shell serves its compiled-in pages, "scheme://host[:port]"
    std::set<std::string> served_protocols; // URI schemes the shell serves itself, e.g. "ipc"
};

// Local: the shell's own origin; the frontend location's scheme, host and port (any path);
// or "http(s)://<served protocol>.localhost" with no explicit port. Remote otherwise,
// opaque origins included.
origin_kind classify_origin(const url& page, const origin_context& context);

// ---- The run-time check.

class permission_authority {
public:
    permission_authority(permission_set set, origin_context context);

    // The grants that admit the call, or nothing when it is refused.
    std::optional<std::vector<grant>> check(std::string_view command, std::string_view window_label,
                                            std::string_view webview_label, const url& page) const;
    // Whether application commands are subject to the check as well.
    bool has_app_command_list() const;

private:
    mutable std::mutex mutex_;
    permission_set set_;
    origin_context context_;
};

// ---- Compiled-in form: flat constant tables that generated code hands to assemble_permission_set.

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
