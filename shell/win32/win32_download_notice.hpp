#pragma once
// The bar that tells the player where a download went: at the foot of the window, over the
// game's lowest strip, for ten seconds. It never takes the focus, so the game keeps the
// keyboard; its button shows the file in Explorer.

#include <windows.h>

#include <string>

namespace shell::win32 {

// "Saved map (2).png in Downloads" with "Show in folder" when `saved_path` is given;
// "The download of map.png did not finish" otherwise. A newer notice replaces an older one.
void show_download_notice(HWND window, const std::string& name, const std::wstring& saved_path);

} // namespace shell::win32
