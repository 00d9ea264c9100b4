#include "gtk_navigation.hpp"

#include "gtk_outside_links.hpp"
#include "gtk_policy_decisions.hpp"
#include "page_policy/navigation_policy.hpp"

namespace shell::gtk {

namespace {
navigation_cause cause_of(WebKitNavigationType type) {
    switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return navigation_cause::link;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return navigation_cause::form;
        // The engine's own ways back are off or taken by the client (BackspaceKeyNavigation,
        // the side buttons in gtk_side_buttons, swipe gestures off by default): a step in
        // history here is the page's script.
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return navigation_cause::page_history;
        case WEBKIT_NAVIGATION_TYPE_RELOAD: return navigation_cause::reload;
        default: return navigation_cause::other;
    }
}

constexpr const char* game_site_key = "shell-game-site";
} // namespace

gboolean decide_window_navigation(WebKitWebView* webview, WebKitNavigationPolicyDecision* decision) {
    const auto* game_site = static_cast<const url*>(g_object_get_data(G_OBJECT(webview), game_site_key));
    if (!game_site) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const char* current = webkit_web_view_get_uri(webview);
    const auto outcome = decide_navigation({.target = target ? target : "",
                                            .current = current ? current : "",
                                            .cause = cause_of(webkit_navigation_action_get_navigation_type(action)),
                                            .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
                                            .redirect = webkit_navigation_action_is_redirect(action) != FALSE},
                                           *game_site);
    if (outcome.action == navigation_action::stay) return FALSE;  // the engine's default: follow it
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    if (outcome.action == navigation_action::open_in_browser) open_outside(webview, outcome.text);
    return TRUE;
}

namespace {
// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    auto* webview = on.webview;
    const url& game_site = on.game_site;
    // Read by the web view's decide-policy handler (gtk_policy_decisions).
    g_object_set_data_full(G_OBJECT(webview), game_site_key, new url(game_site),
                           [](gpointer data) { delete static_cast<url*>(data); });
}
} // namespace

} // namespace shell::gtk

void shell::feature::keep_navigations_on_the_game(const setup& on) { gtk::install(on); }
