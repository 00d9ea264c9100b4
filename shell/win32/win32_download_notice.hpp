#pragma once
// The bar that tells the player what became of a download: at the foot of the window, over
// the game's lowest strip, for download_notice_seconds. It never takes the focus, so the
// game keeps the keyboard; its "Open folder" button opens the Downloads folder in Explorer
// with the file selected.

#include <windows.h>

#include <string>

#include "page_policy/download_notice.hpp"

namespace shell::win32 {

// Shows `notice` (core's words); the button is there when the notice offers the folder
// and `saved_path` names the file. A newer notice replaces an older one.
void show_download_notice(HWND window, const download_notice& notice, const std::wstring& saved_path);

} // namespace shell::win32
