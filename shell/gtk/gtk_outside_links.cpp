#include "gtk_outside_links.hpp"

#include <gio/gio.h>

#include "gtk_policy_decisions.hpp"
#include "gtk_profile.hpp"
#include "page_policy/link_throttle.hpp"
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
constexpr const char* throttle_key = "shell-link-throttle";

link_throttle& throttle_of(WebKitWebView* webview) {
    auto* throttle = static_cast<link_throttle*>(g_object_get_data(G_OBJECT(webview), throttle_key));
    if (!throttle) {
        throttle = new link_throttle;
        g_object_set_data_full(G_OBJECT(webview), throttle_key, throttle,
                               [](gpointer data) { delete static_cast<link_throttle*>(data); });
    }
    return *throttle;
}

} // namespace

void open_outside(WebKitWebView* webview, const std::string& address) {
    if (throttle_of(webview).may_open(link_throttle::clock::now())) open_in_browser(address);
}

namespace {
void hand_over(WebKitWebView* webview, WebKitNavigationAction* action) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const auto outcome = decide_outside_link(uri ? uri : "");
    if (outcome.action == outside_link_action::open_in_browser) open_outside(webview, outcome.text);
}

// window.open asks for a web view directly, with no new-window decision before it. No web
// view is ever made: the client keeps one window.
GtkWidget* on_create(WebKitWebView* webview, WebKitNavigationAction* action, gpointer) {
    run_guarded([&] { hand_over(webview, action); });
    return nullptr;
}
} // namespace

// Links with a target come here first; ignoring the decision means no web view is asked for.
gboolean decide_new_window(WebKitWebView* webview, WebKitNavigationPolicyDecision* decision) {
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    run_guarded([&] { hand_over(webview, webkit_navigation_policy_decision_get_navigation_action(decision)); });
    return TRUE;
}

namespace {
// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    auto* webview = on.webview;
    // New-window decisions come through the web view's decide-policy handler (gtk_policy_decisions).
    g_signal_connect(webview, "create", G_CALLBACK(on_create), nullptr);
}
} // namespace

} // namespace shell::gtk

void shell::feature::send_new_windows_to_browser(const setup& on) { gtk::install(on); }
