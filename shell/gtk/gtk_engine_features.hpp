#pragma once
// WebKit's switchable features, by the identifiers of its features list.

#include <webkit/webkit.h>

#include <string_view>

namespace shell::gtk {

// Switches a feature of `settings`; one this WebKit does not know (a later release may
// drop it) is left alone. False in that case.
bool set_engine_feature(WebKitSettings* settings, std::string_view identifier, bool on);

} // namespace shell::gtk
