#pragma once
// Drops on WebView2: nothing dropped on the window replaces the game; the page's own drop
// handlers still get it. There are no isolated script worlds here, so the guard is a
// document script in every frame.

#include <string>

namespace shell::win32 {

// The drop guard as a document script for every frame.
std::wstring drop_guard_document_script();

} // namespace shell::win32
