#pragma once
// Which top-level navigations the window follows. The client has no address bar and no
// back button, so a link the player clicks to another site goes to the default browser;
// everything the site drives itself (redirects, scripts, form posts, sign-in round trips
// through another site) stays in the window. An address no web view shows (another
// program's scheme, a local file) never replaces the game, whoever asks for it.

#include <string>
#include <string_view>

#include "shell/url.hpp"

namespace shell {

// How the engine says a top-level navigation began.
enum class navigation_cause { link, form, back_forward, reload, other };

struct navigation_request {
    std::string_view target;   // the address the window is asked to show
    std::string_view current;  // the document the window shows now; "" before the first
    navigation_cause cause = navigation_cause::other;
    bool user_gesture = false;  // the engine saw the player's click or key behind it
    bool redirect = false;      // a server's answer sent the load on
};

enum class navigation_action {
    stay,             // the window follows it
    open_in_browser,  // the default browser gets the address; the window stays where it is
    refuse,           // nothing happens; the window stays where it is
};

struct navigation_decision {
    navigation_action action = navigation_action::stay;
    // open_in_browser: the address to hand over, as the URL parser serializes it.
    // Otherwise why, for the record.
    std::string text;
};

// Decides one top-level navigation of a window whose game site is `game_site`'s origin.
navigation_decision decide_navigation(const navigation_request& request, const url& game_site);

} // namespace shell
