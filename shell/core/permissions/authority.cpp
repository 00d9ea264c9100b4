/*
 * Decides whether a command coming from a given window, webview and page may run. check classifies
 * the page's origin once, then filters the deny table and the grant table by the same rules,
 * reading both under one lock. An unknown command has no entries in either table and is therefore
 * refused.
 */
#include "permissions/permission_check.hpp"

#include <algorithm>

namespace shell {

namespace {

bool any_matches(const std::vector<glob_pattern>& patterns, std::string_view text) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const glob_pattern& p) { return p.matches(text); });
}

// The kinds must agree, so a local grant never admits a remote page. A remote grant also needs a
// pattern that matches the page's full address, and with an empty pattern list it matches nothing.
bool origin_matches(const grant& g, origin_kind page_kind, const url& page) {
    if (g.origin != page_kind) return false;
    return g.origin == origin_kind::local || any_matches(g.remote_urls, page.href());
}

std::vector<grant> matching(const grant_table& table, const std::string& command, origin_kind page_kind,
                            std::string_view window_label, std::string_view webview_label, const url& page) {
    std::vector<grant> kept;
    const auto found = table.find(command);
    if (found == table.end()) return kept;
    for (const grant& g : found->second) {
        if (!origin_matches(g, page_kind, page)) continue;
        // Either label is enough: a grant for window "main" covers each webview in it, whatever
        // the webview patterns say.
        if (any_matches(g.webviews, webview_label) || any_matches(g.windows, window_label)) kept.push_back(g);
    }
    return kept;
}

} // namespace

permission_authority::permission_authority(permission_set set, origin_context context)
    : set_(std::move(set)), context_(std::move(context)) {}

std::optional<std::vector<grant>> permission_authority::check(std::string_view command,
                                                             std::string_view window_label,
                                                             std::string_view webview_label,
                                                             const url& page) const {
    const std::string name(command);
    const origin_kind page_kind = classify_origin(page, context_);
    std::lock_guard lock(mutex_);
    // A matching deny entry outweighs any grant.
    if (!matching(set_.denies, name, page_kind, window_label, webview_label, page).empty()) return std::nullopt;
    // These are copies, so the caller can go on using them after the lock is released.
    std::vector<grant> kept = matching(set_.grants, name, page_kind, window_label, webview_label, page);
    if (kept.empty()) return std::nullopt;
    return kept;
}

bool permission_authority::has_app_command_list() const {
    std::lock_guard lock(mutex_);
    return set_.app_command_list;
}

} // namespace shell
