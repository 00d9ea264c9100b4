#pragma once
// Permission requests on WebView2 (PermissionRequested), answered by the core's questions
// (permission_questions) instead of the engine's own prompt, which would ask for any
// frame, advertisements included, and keep the answer per origin. The game site's top
// document may have what a game uses; a kind worth the player's say is asked once, in the
// client's own dialog (one at a time, owned by the window, never once the window is gone),
// and the answer is kept in the profile (permission_answers). Frames (FrameCreated,
// ICoreWebView2Frame3::PermissionRequested) are refused without a dialog. Nothing is saved
// in the engine's profile (SavesInProfile FALSE), so the engine asks the client every time
// and the player's stored answer is the only one.
// Older runtimes get the safe answer where they cannot give that: without ICoreWebView2_4
// or ICoreWebView2Frame3 a frame's request cannot be told from the page's, and without
// ICoreWebView2PermissionRequestedEventArgs3 the engine would keep the answer itself; then
// nothing that needs the player's say is given, and no question is asked.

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
