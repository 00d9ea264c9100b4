#pragma once
// The offline page on WebKitGTK: when a window's main-frame load fails for want of a
// connection, the window shows our page instead of the engine's error page and loads
// its start address again at growing intervals until the site answers.

#include <webkit/webkit.h>

#include <optional>
#include <string>

#include "page_policy/offline_page.hpp"

namespace shell::gtk {

// Watches the web view's loads for as long as it lives; retries go to `start_address`.
void show_offline_page_on_failure(WebKitWebView* webview, std::string start_address);

// A navigation that was stopped (by a newer one, or by a policy decision) rather than failed.
bool is_cancellation(const GError* error);

// What to tell the player about a failed load, or nothing when the failure is not about
// reaching the site (a cancelled navigation, a policy decision) and the engine's own
// handling stands.
std::optional<unreachable_reason> unreachable_reason_for(const GError* error);

} // namespace shell::gtk
