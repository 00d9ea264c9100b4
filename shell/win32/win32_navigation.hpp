#pragma once
// Navigations on WebView2. Only addresses a web view shows (http, https, and the
// engine's own data:, about: and blob:) ever load, in the top document or a frame; any
// other scheme, another program's, is refused before the engine asks the player about
// it. A link the player clicked to another site opens in the default browser and the
// game stays; what the site drives itself stays in the window; local files (a dropped
// file) never open; the game's own Back button (history.back()) goes back, the mouse's
// side buttons and the history keys do nothing (the navigation policy's rule).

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

// The top document of `window` asked for a step in its history (history.back(),
// forward() or go()); the step that follows within a few seconds is the page's.
void note_page_history(HWND window);

// Posted by the top document when the player clicks a link: {"link": address}, and when
// the page asks for a step in history: {"history": "back" | "forward" | "go"}. They come
// as web messages that are not strings, so they are never taken for calls.
extern const std::wstring_view link_note_script;

} // namespace shell::win32
