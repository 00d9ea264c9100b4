#include "gtk_policy_decisions.hpp"

#include "loop/callback_guard.hpp"

namespace shell::gtk {

namespace {
gboolean decide(WebKitWebView* webview, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            return decide_window_navigation(webview, WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            return decide_new_window(webview, WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            return decide_response(webview, WEBKIT_RESPONSE_POLICY_DECISION(decision));
        default: return FALSE;
    }
}

gboolean on_decide_policy(WebKitWebView* webview, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
    return guarded_answer(FALSE, [&] { return decide(webview, decision, type); });
}

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    auto* webview = on.webview;
    g_signal_connect(webview, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}
} // namespace

} // namespace shell::gtk

void shell::feature::decide_policies(const setup& on) { gtk::install(on); }
