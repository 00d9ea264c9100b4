#pragma once
// Which top-level navigations the window follows. The client has no address bar and no
// back button, so a link the player clicks to another site goes to the default browser;
// everything the site drives itself (redirects, scripts, form posts, sign-in round trips
// through another site) stays in the window. An address no web view shows (another
// program's scheme, a local file) never replaces the game, whoever asks for it. The
// window has no history buttons: the game's own Back button (history.back()) goes back,
// the engine's own ways back do nothing.

#include <string>
#include <string_view>

#include "shell/url.hpp"

namespace shell {

// How the engine says a top-level navigation began. A step in the session history is the
// page's when its own script asked (history.back(), forward(), go()), and the engine's own
// otherwise (the mouse's side buttons, the browser's history keys, a swipe).
enum class navigation_cause { link, form, page_history, engine_history, reload, other };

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

// True for an address a web view shows itself: http, https and the engine's own about:,
// data: and blob:. Any other scheme belongs to another program or the disk, and never
// loads, in the top document or a frame.
bool shown_in_a_web_view(std::string_view address);

// True for http and https: only these reach a server, so only these can find it offline.
bool reaches_a_server(std::string_view address);

// Decides one top-level navigation of a window whose game site is `game_site`'s origin.
navigation_decision decide_navigation(const navigation_request& request, const url& game_site);

} // namespace shell
