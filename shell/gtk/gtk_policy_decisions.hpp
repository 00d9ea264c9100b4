#pragma once
// WebKitGTK's decide-policy, the one handler of the web view's signal. Each kind of
// decision has one owner, asked in this order and no other:
//   a navigation of the window (NAVIGATION_ACTION)  gtk_navigation: the navigation policy
//   a request for a new window (NEW_WINDOW_ACTION)  gtk_outside_links: the default browser
//   a response to show or save (RESPONSE)           gtk_downloads: frames of other sites save nothing
// A decision its owner leaves alone gets the engine's default.

#include <webkit/webkit.h>

#include "gtk_features.hpp"

namespace shell::gtk {

// What an owner answers: TRUE when it decided (the signal's answer), FALSE for the
// engine's default.
gboolean decide_window_navigation(WebKitWebView* webview, WebKitNavigationPolicyDecision* decision);
gboolean decide_new_window(WebKitWebView* webview, WebKitNavigationPolicyDecision* decision);
gboolean decide_response(WebKitWebView* webview, WebKitResponsePolicyDecision* decision);

// feature::decide_policies (features.hpp): connects the one handler of the web view's
// decide-policy; once a web view, before its first load.

} // namespace shell::gtk
