#pragma once
// Permission requests on Linux (WebKit's "permission-request"): the core's questions
// (permission_questions) decide; what the player is asked goes through the client's own
// dialog, a top-level window over the game, one at a time and once per kind, and the
// answer is kept in the data folder. Frames are refused in the frame, by a guard script. The same answers
// tell the page what navigator.permissions.query() finds, and granted notifications go
// to the desktop through the engine's own notification support.

#include "gtk_features.hpp"

// feature::answer_permission_requests (features.hpp).
