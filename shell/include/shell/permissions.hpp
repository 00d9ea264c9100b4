#pragma once
// The command permission set: which built-in commands ("plugin:<module>|<command>")
// a page may call, from which window and web view and from which origin. The context
// carries it; the check and the compiled-in tables it is built from are the core's own.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/glob.hpp"
#include "shell/result.hpp"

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

} // namespace shell
