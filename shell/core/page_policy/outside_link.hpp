#pragma once
// What happens to a page's request for a new window: web addresses go to the player's
// default browser, everything else is refused. The client never opens a second window.

#include <string>
#include <string_view>

namespace shell {

enum class outside_link_action { open_in_browser, refuse };

struct outside_link_decision {
    outside_link_action action = outside_link_action::refuse;
    // open_in_browser: the address to hand over, as the URL parser serializes it.
    // refuse: why, for the record.
    std::string text;
};

// Decides for the address a page asked to open in a new window. Only absolute http and
// https addresses open; relative or unparseable text and every other scheme are refused.
outside_link_decision decide_outside_link(std::string_view requested);

} // namespace shell
