#include "page_policy/navigation_policy.hpp"

#include "page_policy/outside_link.hpp"

namespace shell {

namespace {
// The schemes a web view shows itself. Any other belongs to another program (mail, a
// desktop app's "join" link) or to the disk; following it would put an error page where
// the game was, with no way back.
bool scheme_shown(const url& target) {
    const auto& scheme = target.scheme();
    return scheme == "http" || scheme == "https" || scheme == "about" || scheme == "data" || scheme == "blob";
}

bool same_origin_as(const url& target, std::string_view other) {
    if (other.empty()) return false;
    const auto parsed = url::parse(other);
    return parsed && target.same_origin(*parsed);
}
} // namespace

bool shown_in_a_web_view(std::string_view address) {
    // The parser lower-cases the scheme; an address it cannot read is no page to show.
    const auto target = url::parse(address);
    return target && scheme_shown(*target);
}

bool reaches_a_server(std::string_view address) {
    const auto target = url::parse(address);
    return target && (target->scheme() == "http" || target->scheme() == "https");
}

navigation_decision decide_navigation(const navigation_request& request, const url& game_site) {
    const auto target = url::parse(request.target);
    // No page of any site can send the window to a local file; a file dropped on the window
    // asks for one, and showing it would leave the game behind.
    if (target && target->scheme() == "file") return {navigation_action::refuse, "local files never open in the window"};
    // Whatever started it: a script, a redirect or a form can name such an address as well.
    if (target && !scheme_shown(*target))
        return {navigation_action::refuse, "no web view shows " + target->scheme() + ": addresses"};
    // The side buttons and the history keys would take the window off the game with no
    // way back; the game's own Back button is the site's.
    if (request.cause == navigation_cause::engine_history)
        return {navigation_action::refuse, "the window has no history buttons"};
    if (request.redirect) return {navigation_action::stay, "a redirect is the site's own"};
    if (request.cause != navigation_cause::link || !request.user_gesture)
        return {navigation_action::stay, "the site drives it (script, form, history, reload)"};

    // From here on the player clicked a link in the window.
    if (!target) return {navigation_action::refuse, "not an absolute address: " + target.error_value().message};
    if (target->same_origin(game_site)) return {navigation_action::stay, "a link within the game site"};
    // A site the game sent the player to (a sign-in page) keeps its own links.
    if (same_origin_as(*target, request.current)) return {navigation_action::stay, "a link within the page's own site"};
    auto outside = decide_outside_link(request.target);
    if (outside.action == outside_link_action::open_in_browser)
        return {navigation_action::open_in_browser, std::move(outside.text)};
    return {navigation_action::refuse, std::move(outside.text)};
}

} // namespace shell
