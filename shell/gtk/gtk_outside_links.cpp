#include "gtk_outside_links.hpp"

#include <gio/gio.h>

#include "gtk_profile.hpp"
#include "page_policy/outside_link.hpp"
#include "loop/callback_guard.hpp"

namespace shell::gtk {

// xdg-open first: it is the desktop's own way to the default browser and honours desktops
// whose choice GIO's MIME database does not know. Spawned without a shell; the address is
// a parsed and re-serialized http(s) URL, one argument. GIO is the fallback where
// xdg-utils is missing.
void open_in_browser(const std::string& address) {
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(address.c_str()), nullptr};
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                G_SPAWN_STDERR_TO_DEV_NULL);
    // The browser may start as our child; it keeps the player's umask, not the profile's.
    with_player_umask([&] {
        if (g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, nullptr, nullptr)) return;
        g_app_info_launch_default_for_uri(address.c_str(), nullptr, nullptr);
    });
}

namespace {
void hand_over(WebKitNavigationAction* action) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const auto outcome = decide_outside_link(uri ? uri : "");
    if (outcome.action == outside_link_action::open_in_browser) open_in_browser(outcome.text);
}

// Links with a target come here first; ignoring the decision means no web view is asked for.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;  // the window's own navigations stay
    webkit_policy_decision_ignore(decision);
    run_guarded([&] {
        hand_over(webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
    });
    return TRUE;
}

// window.open asks for a web view directly, with no new-window decision before it. No web
// view is ever made: the client keeps one window.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    run_guarded([&] { hand_over(action); });
    return nullptr;
}

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    auto* webview = on.webview;
    g_signal_connect(webview, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(webview, "create", G_CALLBACK(on_create), nullptr);
}
} // namespace

} // namespace shell::gtk

void shell::feature::send_new_windows_to_browser(const setup& on) { gtk::install(on); }
