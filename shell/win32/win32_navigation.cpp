#include "win32_navigation.hpp"

#include <shellapi.h>

#include "page_policy/navigation_policy.hpp"
#include "win32_com_handlers.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {
using navigation_starting_callback =
    com_callback<ICoreWebView2NavigationStartingEventHandler, IID_ICoreWebView2NavigationStartingEventHandler,
                 ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;

// WebView2 does not tell a clicked link from a player's form or a script run by the
// player's click: every navigation the player started counts as a link here.
navigation_cause cause_of(ICoreWebView2NavigationStartingEventArgs* args, bool user_initiated) {
    const auto kinds = com_ptr<ICoreWebView2NavigationStartingEventArgs>(args)
                           .query<ICoreWebView2NavigationStartingEventArgs3>(IID_ICoreWebView2NavigationStartingEventArgs3);
    COREWEBVIEW2_NAVIGATION_KIND kind = COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT;
    if (kinds && SUCCEEDED(kinds->get_NavigationKind(&kind))) {
        if (kind == COREWEBVIEW2_NAVIGATION_KIND_RELOAD) return navigation_cause::reload;
        if (kind == COREWEBVIEW2_NAVIGATION_KIND_BACK_OR_FORWARD) return navigation_cause::back_forward;
    }
    return user_initiated ? navigation_cause::link : navigation_cause::other;
}
} // namespace

void keep_navigations_on_the_game(ICoreWebView2* webview, const url& game_site) {
    auto on_starting = make_callback<navigation_starting_callback>(
        [game_site](ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) {
            cotask_string target;
            if (FAILED(args->get_Uri(target.put())) || !target.get()) return S_OK;
            cotask_string current;
            sender->get_Source(current.put());  // before the first document there is none
            BOOL user_initiated = FALSE;
            BOOL redirected = FALSE;
            args->get_IsUserInitiated(&user_initiated);
            args->get_IsRedirected(&redirected);
            const std::string target_text = narrow(target.get());
            const std::string current_text = current.get() ? narrow(current.get()) : std::string();
            const auto outcome = decide_navigation({.target = target_text,
                                                    .current = current_text,
                                                    .cause = cause_of(args, user_initiated != FALSE),
                                                    .user_gesture = user_initiated != FALSE,
                                                    .redirect = redirected != FALSE},
                                                   game_site);
            if (outcome.action == navigation_action::stay) return S_OK;
            args->put_Cancel(TRUE);
            // The parsed and re-serialized address, which only http or https can be here.
            if (outcome.action == navigation_action::open_in_browser)
                ShellExecuteW(nullptr, L"open", widen(outcome.text).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
            return S_OK;
        });
    EventRegistrationToken token{};
    webview->add_NavigationStarting(on_starting.get(), &token);
}

} // namespace shell::win32
