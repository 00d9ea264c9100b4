#include "gtk_navigation.hpp"

#include "loop/callback_guard.hpp"
#include "gtk_outside_links.hpp"
#include "page_policy/navigation_policy.hpp"

namespace shell::gtk {

namespace {
navigation_cause cause_of(WebKitNavigationType type) {
    switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return navigation_cause::link;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return navigation_cause::form;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return navigation_cause::back_forward;
        case WEBKIT_NAVIGATION_TYPE_RELOAD: return navigation_cause::reload;
        default: return navigation_cause::other;
    }
}

gboolean decide(WebKitWebView* webview, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
               gpointer game_site) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const char* current = webkit_web_view_get_uri(webview);
    const auto outcome = decide_navigation({.target = target ? target : "",
                                            .current = current ? current : "",
                                            .cause = cause_of(webkit_navigation_action_get_navigation_type(action)),
                                            .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
                                            .redirect = webkit_navigation_action_is_redirect(action) != FALSE},
                                           *static_cast<const url*>(game_site));
    if (outcome.action == navigation_action::stay) return FALSE;  // the engine's default: follow it
    webkit_policy_decision_ignore(decision);
    if (outcome.action == navigation_action::open_in_browser) open_in_browser(outcome.text);
    return TRUE;
}

gboolean on_decide_policy(WebKitWebView* webview, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer game_site) {
    return guarded_answer(FALSE, [&] { return decide(webview, decision, type, game_site); });
}

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    auto* webview = on.webview;
    const url& game_site = on.game_site;
    g_signal_connect_data(webview, "decide-policy", G_CALLBACK(on_decide_policy), new url(game_site),
                          [](gpointer data, GClosure*) { delete static_cast<url*>(data); }, G_CONNECT_DEFAULT);
}
} // namespace

} // namespace shell::gtk

void shell::feature::keep_navigations_on_the_game(const setup& on) { gtk::install(on); }
