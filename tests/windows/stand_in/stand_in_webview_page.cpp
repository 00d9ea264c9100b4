// What the page itself does to the web view: navigations its script or a click starts,
// requests for new windows, another program's scheme, a script that never returns, and
// the browser's own keys and buttons.

#include <map>

#include "stand_in_context_menu.hpp"
#include "stand_in_log.hpp"
#include "stand_in_loop.hpp"
#include "stand_in_request_args.hpp"
#include "stand_in_schemes.hpp"
#include "stand_in_webview.hpp"

namespace stand_in {

namespace {
// Thread timers carry no data; the unresponsive reports find their web view by timer id.
std::map<UINT_PTR, held<ICoreWebView2_29>> hang_reports;

std::string origin_of(const std::string& address) {
    const auto scheme_end = address.find("://");
    if (scheme_end == std::string::npos) return "null";
    const auto path = address.find('/', scheme_end + 3);
    return path == std::string::npos ? address : address.substr(0, path);
}
} // namespace

void webview::page_navigate(const std::string& uri, bool user_initiated, bool redirected) {
    log("page navigates", {{"uri", uri}, {"user_initiated", user_initiated}, {"redirected", redirected}});
    start_navigation(uri, {.user_initiated = user_initiated, .redirected = redirected});
}

void webview::frame_navigate(const std::string& name, const std::string& uri, bool user_initiated) {
    frame* target = find_frame(name);
    if (!target) {
        log("no such frame", {{"frame", name}});
        return;
    }
    // ICoreWebView2::add_FrameNavigationStarting: a frame's navigations raise it, with
    // the same arguments as NavigationStarting.
    const UINT64 id = ++last_navigation_;
    auto starting = held<navigation_starting_args>::adopt(
        new navigation_starting_args(widen(uri), id, {.user_initiated = user_initiated}));
    raise(webview_event::frame_navigation_starting, starting->get());
    if (starting->cancelled()) {
        log("frame navigation cancelled", {{"frame", name}, {"uri", uri}});
        return;
    }
    if (is_external_scheme(uri)) {
        launch_external(uri, user_initiated);
        return;
    }
    target->show(uri, false);
}

void webview::launch_external(const std::string& uri, bool user_initiated) {
    auto args = held<external_scheme_args>::adopt(
        new external_scheme_args(widen(uri), widen(origin_of(source_)), user_initiated));
    raise(webview_event::launching_external_uri_scheme, args->get());
    if (args->cancelled()) {
        log("external scheme cancelled", {{"uri", uri}});
        return;
    }
    // Left alone, the engine asks the player whether to open the program; the stand-in
    // takes the one click that launches it.
    log("external program launched", {{"uri", uri}});
}

void webview::request_new_window(const std::string& uri, bool user_initiated, const std::string& frame_name) {
    // ICoreWebView2NewWindowRequestedEventArgs::get_IsUserInitiated: the engine's pop-up
    // blocker is off in WebView2, so every window.open reaches the host, clicked or not,
    // from frames too.
    auto args = held<new_window_args>::adopt(new new_window_args(widen(uri), user_initiated));
    log("window.open", {{"uri", uri}, {"user_initiated", user_initiated}, {"frame", frame_name}});
    raise(webview_event::new_window_requested, args->get());
    // put_Handled: "If this is FALSE and no NewWindow is set, the WebView opens a popup window."
    const bool popup = !args->handled() && !args->given_window();
    log("window.open returned", {{"uri", uri}, {"handled", args->handled()}, {"engine_popup", popup}});
}

void webview::hang(unsigned report_every_ms) {
    log("page hangs", {{"report_every_ms", report_every_ms}});
    hung_ = true;
    hang_report_ms_ = report_every_ms;
}

void webview::start_hang_reports() {
    if (hang_reports_started_) return;
    hang_reports_started_ = true;
    const UINT_PTR timer = SetTimer(nullptr, 0, hang_report_ms_, [](HWND, UINT, UINT_PTR id, DWORD) {
        const auto found = hang_reports.find(id);
        if (found == hang_reports.end()) return;
        webview* w = from(found->second.get());
        if (w->closed_ || !w->hung_) {
            KillTimer(nullptr, id);
            hang_reports.erase(found);
            return;
        }
        w->report_unresponsive();
    });
    if (timer) hang_reports.emplace(timer, held<ICoreWebView2_29>(get()));
}

void webview::report_unresponsive() {
    // ICoreWebView2::add_ProcessFailed: the renderer "has become unresponsive to user
    // input", reported "every few seconds until the process becomes responsive again".
    // Nothing ends the hang here but the page's renderer going away.
    log("process failed", {{"kind", static_cast<int>(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE)}});
    auto args = held<process_failed_args>::adopt(
        new process_failed_args(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE));
    raise(webview_event::process_failed, args->get());
}

void webview::browser_reload() {
    log("browser reloads");
    if (!source_.empty())
        start_navigation(source_, {.user_initiated = true, .kind = COREWEBVIEW2_NAVIGATION_KIND_RELOAD});
}

void webview::page_history_step(int delta, bool in_click) {
    const long long to = static_cast<long long>(history_at_) + delta;
    log("page history step", {{"delta", delta}, {"possible", to >= 0 && to < static_cast<long long>(history_.size())}});
    if (to < 0 || to >= static_cast<long long>(history_.size())) return;
    history_going_to_ = static_cast<std::size_t>(to);
    // ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated is TRUE "through a user
    // gesture as opposed to programmatic navigation by page script"; whether a script run
    // by the player's click counts is not said, so either may come.
    start_navigation(history_[history_going_to_],
                     {.user_initiated = in_click, .kind = COREWEBVIEW2_NAVIGATION_KIND_BACK_OR_FORWARD});
}

void webview::history_step(int delta) {
    const long long to = static_cast<long long>(history_at_) + delta;
    log("browser history step", {{"delta", delta}, {"possible", to >= 0 && to < static_cast<long long>(history_.size())}});
    if (to < 0 || to >= static_cast<long long>(history_.size())) return;
    history_going_to_ = static_cast<std::size_t>(to);
    start_navigation(history_[history_going_to_],
                     {.user_initiated = true, .kind = COREWEBVIEW2_NAVIGATION_KIND_BACK_OR_FORWARD});
}

void webview::context_menu(const std::string& target) {
    // ICoreWebView2_11::add_ContextMenuRequested: the host may change the items, or set
    // Handled and show its own menu (or none); otherwise the engine shows what is left.
    auto args = held<context_menu_args>::adopt(new context_menu_args(default_menu(target)));
    raise(webview_event::context_menu_requested, args->get());
    log("context menu", {{"target", target},
                         {"shown", args->handled() || args->items().empty() ? nlohmann::json()
                                                                            : args->items().shown()}});
}

void webview::page_input(const std::string& what, const std::string& name) {
    if (hung_) {
        // Unresponsiveness is judged on input: a hung page no one touches is not reported.
        log("input to a hung page", {{"input", what}, {"name", name}});
        start_hang_reports();
        return;
    }
    log("page input", {{"input", what}, {"name", name}, {"uri", source_}});
}

} // namespace stand_in
