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

#include "win32_features.hpp"

// feature::answer_permission_requests (features.hpp): for the web view in its top-level
// window; the player's answers are in the data folder.
