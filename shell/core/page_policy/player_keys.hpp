#pragma once
// The player's keys, the same on every engine. A backend names the key in these words,
// asks `decide_key`, and carries out the answer; no backend decides which key reloads.
//
//   F5, Shift+F5, Ctrl+R                 reload
//   Ctrl+F5, Ctrl+Shift+F5, Ctrl+Shift+R  reload without the cache (a stale game after an update)
//   Ctrl+plus (or =, keypad +)            zoom in      (Shift may be part of the key: '+' is Shift+'=')
//   Ctrl+minus (or _, keypad -)           zoom out
//   Ctrl+0 (or keypad 0)                  zoom back to 100 %
//   Escape while the page is fullscreen   the engine's: it leaves the page's fullscreen
//   anything else, and any of the above
//   with Alt, Super or Meta held          the page's own
//
// Every key but the engine's Escape reaches the page as well, as in a browser, so the game
// sees F5 and Ctrl+0 too. The engine's own handling of every key is off.

#include <string_view>

namespace shell {

// The keys the table tells apart; every other key is `other`.
enum class player_key { f5, r, plus, minus, zero, escape, other };

struct held_modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;  // the Windows key, Super, Meta, Command
};

struct key_press {
    player_key key = player_key::other;
    held_modifiers held;
    bool page_fullscreen = false;  // the page holds a fullscreen element
};

enum class key_action {
    page,                   // the page's own; the client does nothing with it
    reload,                 // the player's reload, counted and logged like every reload
    reload_without_cache,   // the same, fetching the page's files again past the cache
    zoom_in,
    zoom_out,
    zoom_reset,             // back to 100 %
    leave_page_fullscreen,  // left to the engine, whose Escape ends the page's fullscreen
};

// How the player's reload loads the page again.
enum class reload_kind { plain, without_cache };

// Decides one key press, asking in this order: the client's keys (reload, zoom), then
// the engine's Escape for the page's fullscreen, then the page.
key_action decide_key(const key_press& press);

// "reload without the cache", for the record.
std::string_view key_action_name(key_action action);

} // namespace shell
