#pragma once
// The page a window shows instead of the engine's error page when the game site cannot
// be reached: what it says, when the next automatic attempt comes, and how it is filled in.
// Backends map their native load errors to a reason and load the rendered page.

#include <chrono>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell {

// Why the site could not be reached, in the categories the player is told about. Each
// engine maps its errors to these: a computer with no network is `offline`; a server that
// no route reaches (the engine says "host unreachable" or "server unreachable") is
// `server_unreachable`, as the network itself may be fine.
enum class unreachable_reason { name_not_resolved, connection_refused, tls_problem, offline, server_unreachable, other };

// The sentence the page shows for a reason.
std::string_view unreachable_reason_text(unreachable_reason reason);
// The reason in a few words, for the support log: "connection refused".
std::string_view unreachable_reason_name(unreachable_reason reason);

// The wait before the automatic attempt that follows `failures` failed loads in a row
// (1 for the first failure): 2, 4, 8, 16 seconds, then 30 seconds from then on.
std::chrono::seconds offline_retry_delay(unsigned failures);

// The base address the page is loaded under. about:blank gives the document an opaque
// origin, so the permission check counts its calls as remote and refuses every built-in
// command; a base on the game site would make the page same-origin with the game, and
// the shell's own origin would make it local.
inline constexpr std::string_view offline_page_base = "about:blank";

struct offline_page_facts {
    unreachable_reason reason = unreachable_reason::other;
    std::string game_address;              // where Retry goes: the window's start address
    std::chrono::seconds next_attempt{0};  // shown as a countdown
    std::string_view artwork_png;          // PNG bytes, shown as a data: URI
};

// Fills the template's fields, each HTML-escaped: {{artwork}} (a data: URI),
// {{reason}}, {{game_address}} and {{retry_seconds}}. Fails on any other field name
// and on a "{{" that is never closed.
result<std::string> render_offline_page(std::string_view page_template, const offline_page_facts& facts);

// The page source (shell/pages/offline.html) and the artwork, compiled into the shell by the build.
extern const std::string_view offline_page_template;
extern const std::string_view offline_page_artwork;

} // namespace shell
