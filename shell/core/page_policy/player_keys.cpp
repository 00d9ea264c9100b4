#include "page_policy/player_keys.hpp"

namespace shell {

namespace {
// The client's keys, or `page`. Alt or Super with a key make another key (the desktop's,
// the window manager's, the game's); Shift is part of some keys ('+', '_') and turns a
// reload into one without the cache.
key_action client_key(const key_press& press) {
    const auto& held = press.held;
    if (held.alt || held.super) return key_action::page;
    switch (press.key) {
        case player_key::f5:
            return held.ctrl ? key_action::reload_without_cache : key_action::reload;
        case player_key::r:
            if (!held.ctrl) return key_action::page;
            return held.shift ? key_action::reload_without_cache : key_action::reload;
        case player_key::plus: return held.ctrl ? key_action::zoom_in : key_action::page;
        case player_key::minus: return held.ctrl ? key_action::zoom_out : key_action::page;
        case player_key::zero: return held.ctrl ? key_action::zoom_reset : key_action::page;
        case player_key::escape:
        case player_key::other: return key_action::page;
    }
    return key_action::page;
}
} // namespace

key_action decide_key(const key_press& press) {
    if (const auto action = client_key(press); action != key_action::page) return action;
    if (press.key == player_key::escape && press.page_fullscreen) return key_action::leave_page_fullscreen;
    return key_action::page;
}

std::string_view key_action_name(key_action action) {
    switch (action) {
        case key_action::page: return "the page's";
        case key_action::reload: return "reload";
        case key_action::reload_without_cache: return "reload without the cache";
        case key_action::zoom_in: return "zoom in";
        case key_action::zoom_out: return "zoom out";
        case key_action::zoom_reset: return "zoom reset";
        case key_action::leave_page_fullscreen: return "leave the page's fullscreen";
    }
    return "unknown";
}

} // namespace shell
