#pragma once
// Navigations on WebView2. Only addresses a web view shows (http, https, and the
// engine's own data:, about: and blob:) ever load, in the top document or a frame; any
// other scheme, another program's, is refused before the engine asks the player about
// it. A link the player clicked to another site opens in the default browser and the
// game stays; what the site drives itself stays in the window; local files (a dropped
// file) never open; going back or forward by the player's hand (the mouse's side
// buttons, the history keys) does nothing.

#include <windows.h>

#include <WebView2.h>

#include <string>

#include "loop/backend.hpp"
#include "shell/url.hpp"
#include "win32_features.hpp"

namespace shell::win32 {

// feature::keep_navigations_on_the_game (features.hpp): decides the web view's navigations
// for as long as it raises events. Clicked links are known from the link notes that the
// window's link-note script posts (win32_bridge.cpp).

// The top document of `window` said the player clicked a link to `address`; the next
// navigation there, within a few seconds, is the player's.
void note_clicked_link(HWND window, std::string address);

// Posted by the top document when the player clicks a link: {"link": address}. It comes
// as a web message that is not a string, so it is never taken for a call.
extern const std::wstring_view link_note_script;

} // namespace shell::win32
