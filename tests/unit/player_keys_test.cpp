// The player's key table, the one both engines ask, and the zoom steps its keys go through.

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "page_policy/player_keys.hpp"
#include "page_policy/zoom_steps.hpp"

namespace {

using shell::held_modifiers;
using shell::key_action;
using shell::player_key;

constexpr held_modifiers none{};
constexpr held_modifiers ctrl{.ctrl = true};
constexpr held_modifiers shift{.shift = true};
constexpr held_modifiers ctrl_shift{.ctrl = true, .shift = true};
constexpr held_modifiers alt{.alt = true};
constexpr held_modifiers ctrl_alt{.ctrl = true, .alt = true};
constexpr held_modifiers super{.super = true};
constexpr held_modifiers ctrl_super{.ctrl = true, .super = true};

std::string held_name(const held_modifiers& held) {
    std::string name;
    if (held.ctrl) name += "Ctrl+";
    if (held.shift) name += "Shift+";
    if (held.alt) name += "Alt+";
    if (held.super) name += "Super+";
    return name;
}

TEST(PlayerKeys, EachKeyWithItsModifiersHasOneAnswer) {
    struct row {
        player_key key;
        held_modifiers held;
        key_action action;
    };
    const row rows[] = {
        // Reload, and the hard reload browsers know.
        {player_key::f5, none, key_action::reload},
        {player_key::f5, shift, key_action::reload},
        {player_key::f5, ctrl, key_action::reload_without_cache},
        {player_key::f5, ctrl_shift, key_action::reload_without_cache},
        {player_key::r, ctrl, key_action::reload},
        {player_key::r, ctrl_shift, key_action::reload_without_cache},
        // Alt and Super make other keys: the desktop's or the game's, never a reload.
        {player_key::f5, alt, key_action::page},
        {player_key::f5, super, key_action::page},
        {player_key::f5, ctrl_alt, key_action::page},
        {player_key::f5, ctrl_super, key_action::page},
        {player_key::r, ctrl_alt, key_action::page},
        {player_key::r, ctrl_super, key_action::page},
        // R alone is typing.
        {player_key::r, none, key_action::page},
        {player_key::r, shift, key_action::page},
        {player_key::r, alt, key_action::page},
        // Zoom; Shift may be part of the key ('+' is Shift+'=').
        {player_key::plus, ctrl, key_action::zoom_in},
        {player_key::plus, ctrl_shift, key_action::zoom_in},
        {player_key::minus, ctrl, key_action::zoom_out},
        {player_key::minus, ctrl_shift, key_action::zoom_out},
        {player_key::zero, ctrl, key_action::zoom_reset},
        {player_key::zero, ctrl_shift, key_action::zoom_reset},
        {player_key::plus, none, key_action::page},
        {player_key::plus, shift, key_action::page},
        {player_key::minus, none, key_action::page},
        {player_key::zero, none, key_action::page},
        {player_key::plus, ctrl_alt, key_action::page},
        {player_key::minus, ctrl_super, key_action::page},
        {player_key::zero, ctrl_alt, key_action::page},
        // Escape, outside the page's fullscreen, and every other key are the page's.
        {player_key::escape, none, key_action::page},
        {player_key::escape, ctrl, key_action::page},
        {player_key::other, none, key_action::page},
        {player_key::other, ctrl, key_action::page},
        {player_key::other, ctrl_shift, key_action::page},
        {player_key::other, alt, key_action::page},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(held_name(r.held) + "key " + std::to_string(static_cast<int>(r.key)));
        EXPECT_EQ(shell::decide_key({.key = r.key, .held = r.held}), r.action);
    }
}

TEST(PlayerKeys, EscapeIsTheEnginesOnlyWhileThePageIsFullscreen) {
    struct row {
        player_key key;
        held_modifiers held;
        key_action action;
    };
    const row rows[] = {
        {player_key::escape, none, key_action::leave_page_fullscreen},
        {player_key::escape, shift, key_action::leave_page_fullscreen},
        // The client's keys come first, fullscreen or not.
        {player_key::f5, none, key_action::reload},
        {player_key::r, ctrl_shift, key_action::reload_without_cache},
        {player_key::zero, ctrl, key_action::zoom_reset},
        {player_key::other, none, key_action::page},
        {player_key::f5, alt, key_action::page},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(held_name(r.held) + "key " + std::to_string(static_cast<int>(r.key)));
        EXPECT_EQ(shell::decide_key({.key = r.key, .held = r.held, .page_fullscreen = true}), r.action);
    }
}

TEST(PlayerKeys, EachActionHasItsOwnName) {
    const key_action actions[] = {key_action::page,     key_action::reload,   key_action::reload_without_cache,
                                  key_action::zoom_in,  key_action::zoom_out, key_action::zoom_reset,
                                  key_action::leave_page_fullscreen};
    std::set<std::string_view> names;
    for (auto action : actions) names.insert(shell::key_action_name(action));
    EXPECT_EQ(names.size(), std::size(actions));
    EXPECT_EQ(shell::key_action_name(key_action::reload_without_cache), "reload without the cache");
}

TEST(ZoomSteps, TheKeysGoThroughTheTableAndStopAtItsEnds) {
    struct row {
        double current;
        int direction;
        double next;
    };
    const row rows[] = {
        {1.0, +1, 1.1},   {1.0, -1, 0.9},   {1.1, -1, 1.0},  {0.25, -1, 0.25}, {5.0, +1, 5.0},
        {0.25, +1, 0.33}, {4.0, +1, 5.0},   {0.33, -1, 0.25},
        // A level within a hair of a step counts as that step.
        {1.0004, +1, 1.1}, {0.9996, -1, 0.9},
        // A level between steps (the wheel's, a pinch's) goes to the next step that way.
        {1.05, +1, 1.1},  {1.05, -1, 1.0},  {0.2, +1, 0.25}, {6.0, -1, 5.0},   {6.0, +1, 6.0},
        {0.1, -1, 0.1},
        // No direction, no change.
        {1.25, 0, 1.25},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.current) + " by " + std::to_string(r.direction));
        EXPECT_DOUBLE_EQ(shell::next_zoom_level(r.current, r.direction), r.next);
    }
}

} // namespace
