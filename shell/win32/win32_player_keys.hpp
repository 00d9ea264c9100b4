#pragma once
// The player's keys on WebView2, the controller's one AcceleratorKeyPressed handler. Each
// key is put in the key table's words (page_policy/player_keys.hpp) and the answer carried
// out: reload, with or without the cache, through the window's recovery (its budget and
// its log line), and zoom, kept with the window (win32_zoom). The browser's own keys are
// off for every key, so none of them reloads, zooms, goes back in history, prints, finds,
// saves or opens developer tools, and the page still gets each key
// (ICoreWebView2AcceleratorKeyPressedEventArgs2::put_IsBrowserAcceleratorKeyEnabled, from
// 1.0.2210.55); only Escape stays the browser's while the page holds a fullscreen element
// (it leaves that fullscreen). On runtimes without that interface a key is kept from the
// browser by Handled, which keeps it from the page too: there only the client's keys and
// the browser's feature keys are marked handled; copy, cut, paste and the other editing
// keys stay the page's.

#include <windows.h>

#include <WebView2.h>

#include "page_policy/player_keys.hpp"
#include "win32_features.hpp"

// feature::handle_player_keys (features.hpp): handles every key the web view
// takes from now on.

namespace shell::win32 {

// What the key table says of `virtual_key` pressed now (with the modifiers held now) in a
// window that shows no page, such as the client's message when no web view can be made.
key_action key_action_now(UINT virtual_key);

} // namespace shell::win32
