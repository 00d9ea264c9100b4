#include "win32_offline_page.hpp"

#include <map>
#include <memory>

#include "page_policy/navigation_policy.hpp"
#include "page_policy/offline_retry.hpp"
#include "profile/support_log.hpp"
#include "profile/support_log_events.hpp"
#include "win32_com_handlers.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {
class offline_watch;
// Thread timers carry no data of their own; the loop thread finds its watch by timer id.
std::map<UINT_PTR, std::weak_ptr<offline_watch>> pending_retries;

class offline_watch : public std::enable_shared_from_this<offline_watch> {
public:
    // The web view owns the handlers that own this watch; a reference back would keep both alive.
    offline_watch(ICoreWebView2* webview, std::string start_address)
        : webview_(webview), start_address_(std::move(start_address)) {}
    ~offline_watch() { cancel_retry(); }
    offline_watch(const offline_watch&) = delete;
    offline_watch& operator=(const offline_watch&) = delete;

    void navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
        navigating_ = true;
        cotask_string target;
        target_ = SUCCEEDED(args->get_Uri(target.put())) && target ? narrow(target.get()) : std::string();
        // Only a web address can be offline. Another program's address ends in a failed
        // navigation too (ConnectionAborted, says the reference for LaunchingExternalUriScheme).
        web_target_ = reaches_a_server(target_);
    }

    void navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
        navigating_ = false;
        BOOL success = FALSE;
        args->get_IsSuccess(&success);
        if (state_.awaiting_page()) {
            state_.page_arrived(success != FALSE);
            return;
        }
        COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
        if (!success) args->get_WebErrorStatus(&status);
        // A server's answer, error pages included, is shown as sent.
        int http_status = 0;
        if (auto with_status =
                com_ptr<ICoreWebView2NavigationCompletedEventArgs>(args).query<ICoreWebView2NavigationCompletedEventArgs2>(
                    IID_ICoreWebView2NavigationCompletedEventArgs2))
            with_status->get_HttpStatusCode(&http_status);
        if (success || http_status != 0) {
            state_.site_answered();
            cancel_retry();
            return;
        }
        if (is_cancellation(status) || !web_target_) return;
        if (const auto reason = unreachable_reason_for(status)) failed(*reason);
    }

    void retry() {
        retry_timer_ = 0;
        if (state_.attempt_due(navigating_)) webview_->Navigate(widen(start_address_).c_str());
    }

private:
    void failed(unreachable_reason reason) {
        const auto delay = state_.load_failed();
        log_event(log_line::load_error(target_, reason, delay));
        auto page = render_offline_page(offline_page_template,
                                        offline_page_facts{reason, start_address_, delay, offline_page_artwork});
        if (!page) return;
        // A document navigated to as a string has an opaque origin, like about:blank on Linux.
        state_.page_loading();
        if (FAILED(webview_->NavigateToString(widen(*page).c_str()))) {
            state_.page_not_loaded();
            return;
        }
        cancel_retry();
        retry_timer_ = SetTimer(nullptr, 0, static_cast<UINT>(delay.count() * 1000), on_timer);
        if (retry_timer_) pending_retries[retry_timer_] = weak_from_this();
    }

    void cancel_retry() {
        if (!retry_timer_) return;
        KillTimer(nullptr, retry_timer_);
        pending_retries.erase(retry_timer_);
        retry_timer_ = 0;
    }

    static void CALLBACK on_timer(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        const auto found = pending_retries.find(id);
        if (found == pending_retries.end()) return;
        const auto watch = found->second.lock();
        pending_retries.erase(found);
        if (watch) run_guarded([&] { watch->retry(); });
    }

    ICoreWebView2* webview_;
    std::string start_address_;
    offline_retry state_;
    UINT_PTR retry_timer_ = 0;
    bool navigating_ = false;
    std::string target_;      // where the navigation under way goes
    bool web_target_ = true;  // the navigation under way is to a web address
};
} // namespace

void show_offline_page_on_failure(ICoreWebView2* webview, std::string start_address) {
    auto watch = std::make_shared<offline_watch>(webview, std::move(start_address));
    EventRegistrationToken token{};
    auto on_starting = make_callback<navigation_starting_callback>(
        [watch](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            watch->navigation_starting(args);
            return S_OK;
        });
    webview->add_NavigationStarting(on_starting.get(), &token);
    auto on_completed = make_callback<navigation_completed_callback>(
        [watch](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
            watch->navigation_completed(args);
            return S_OK;
        });
    webview->add_NavigationCompleted(on_completed.get(), &token);
}

} // namespace shell::win32
