#pragma once
// The run-time permission check: the set read under a lock, and how a page's origin counts.

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/permissions.hpp"
#include "shell/url.hpp"

namespace shell {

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

} // namespace shell
