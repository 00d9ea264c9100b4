#pragma once
// From WebKitGTK's load errors to what the offline page tells the player. Pure: GLib's
// and WebKit's error domains only, so the unit tests check it without a web view.

#include <webkit/webkit.h>

#include <optional>

#include "page_policy/offline_page.hpp"

namespace shell::gtk {

// A navigation that was stopped (by a newer one, or by a policy decision) rather than failed.
bool is_cancellation(const GError* error);

// What to tell the player about a failed load, or nothing when the failure is not about
// reaching the site (a cancelled navigation, a policy decision) and the engine's own
// handling stands.
std::optional<unreachable_reason> unreachable_reason_for(const GError* error);

} // namespace shell::gtk
