#pragma once
// Permission requests on WebView2 (PermissionRequested), answered by the shared policy
// (permission_request_policy) instead of the engine's own prompt, which would ask for any
// frame, advertisements included, and keep the answer per origin. The game site's top
// document may have what a game uses; a kind worth the player's say is asked once, in the
// client's own dialog, and the answer is kept in the profile (permission_answers). Frames
// (FrameCreated, ICoreWebView2Frame3::PermissionRequested) are refused without a dialog.
// Nothing is saved in the engine's profile (SavesInProfile FALSE), so the engine asks the
// client every time and the player's stored answer is the only one.

#include "win32_features.hpp"

// feature::answer_permission_requests (features.hpp): for the web view in its top-level
// window; the player's answers are in the data folder.
