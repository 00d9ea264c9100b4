#pragma once
// The browser's own keys inside WebView2 (on by default: AreBrowserAcceleratorKeysEnabled).
// Kept: F5 and Ctrl+R reload the page (its start-up script then restores the player's
// keys), Ctrl+plus, Ctrl+minus and Ctrl+0 zoom. Every other browser key (history, print,
// find, caret browsing, save, view source, developer tools) does nothing but still reaches
// the page as an ordinary key. Escape stays the browser's while the page holds a fullscreen
// element (it leaves that fullscreen) and is the page's otherwise. On runtimes without
// ICoreWebView2AcceleratorKeyPressedEventArgs2 only the browser's feature keys are marked
// handled; copy, cut, paste and the other editing keys stay the page's.

#include "win32_features.hpp"

// feature::handle_player_keys (features.hpp): applies the rule to every key the web view
// takes from now on.
