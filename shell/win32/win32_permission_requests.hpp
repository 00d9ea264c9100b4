#pragma once
// Permission requests on WebView2 (PermissionRequested), answered by the shared policy
// (permission_request_policy) instead of the engine's own prompt, which would ask for any
// frame, advertisements included, and keep the answer per origin. The game site's top
// document may have what a game uses; a kind worth the player's say is asked once, in the
// client's own dialog, and the answer is kept in the profile (permission_answers). Frames
// (FrameCreated, ICoreWebView2Frame3::PermissionRequested) are refused without a dialog.
// Nothing is saved in the engine's profile (SavesInProfile FALSE), so the engine asks the
// client every time and the player's stored answer is the only one.

#include <windows.h>

#include <WebView2.h>

#include "profile/profile_folder.hpp"
#include "loop/backend.hpp"
#include "shell/url.hpp"

namespace shell::win32 {

// For `webview` in the top-level window `window`; the player's answers are in `answers_file`.
void answer_permission_requests(ICoreWebView2* webview, HWND window, backend& shell, const url& game_site,
                                const native_path& answers_file);

} // namespace shell::win32
