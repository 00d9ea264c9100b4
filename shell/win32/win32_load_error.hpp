#pragma once
// From WebView2's navigation errors to what the offline page tells the player. Pure: the
// SDK's status values only, so a check runs it without a web view.

#include <windows.h>

#include <WebView2.h>

#include <optional>

#include "page_policy/offline_page.hpp"

namespace shell::win32 {

// A navigation that was stopped rather than failed.
bool is_cancellation(COREWEBVIEW2_WEB_ERROR_STATUS status);

// What to tell the player about a failed navigation that got no answer from a server, or
// nothing when the engine's own handling stands.
std::optional<unreachable_reason> unreachable_reason_for(COREWEBVIEW2_WEB_ERROR_STATUS status);

} // namespace shell::win32
