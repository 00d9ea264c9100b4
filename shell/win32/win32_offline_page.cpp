#include "win32_offline_page.hpp"

#include <memory>
#include <optional>
#include <string>

#include "page_policy/navigation_policy.hpp"
#include "page_policy/offline_page.hpp"
#include "page_policy/offline_retry.hpp"
#include "profile/support_log.hpp"
#include "profile/support_log_events.hpp"
#include "win32_com_handlers.hpp"
#include "win32_load_error.hpp"
#include "win32_text.hpp"
#include "win32_window_state.hpp"

namespace shell::win32 {

namespace {
// One window's offline page: the retry state and its timer, a window timer, so that the
// window's own messages carry the retry and nothing outlives the window. A new web view
// (after a crash) starts the state afresh.
class offline_watch {
public:
    offline_watch(HWND window, std::string start_address) : window_(window), start_address_(std::move(start_address)) {}
    offline_watch(const offline_watch&) = delete;
    offline_watch& operator=(const offline_watch&) = delete;

    // The window's web view, now or after a rebuild; only its events count from now on.
    void watch(ICoreWebView2* webview) {
        cancel_retry();
        webview_ = webview;
        state_ = offline_retry{};
        navigating_ = false;
        web_target_ = true;
        target_.clear();
    }

    bool is_current(ICoreWebView2* sender) const { return webview_ && same_object(webview_, sender); }

    void after_message(UINT message, WPARAM wparam) {
        if (message == WM_TIMER && wparam == retry_timer_id()) {
            cancel_retry();
            retry();
        } else if (message == WM_DESTROY) {
            cancel_retry();
            webview_ = nullptr;
        }
    }

    // The player's reload: while the offline page shows, the site is tried at once.
    bool player_reload() {
        if (!webview_ || !state_.player_reload_tries_the_site()) return false;
        log_event(log_line::reload(reload_cause::player, start_address_));
        cancel_retry();
        webview_->Navigate(widen(start_address_).c_str());
        return true;
    }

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
        // The offline page is a navigation too and ends here as well. It is consumed first,
        // because its success would otherwise count as an answer from the site and cancel the
        // retry it was shown with.
        if (state_.awaiting_page()) {
            state_.page_arrived(success != FALSE);
            return;
        }
        COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
        if (!success) args->get_WebErrorStatus(&status);
        // A server's answer, error pages included, is shown as sent.
        int http_status = 0;
        // Runtimes without this interface leave the status at 0, and then the success flag alone
        // tells whether the site answered.
        if (auto with_status =
                com_ptr<ICoreWebView2NavigationCompletedEventArgs>(args).query<ICoreWebView2NavigationCompletedEventArgs2>(
                    IID_ICoreWebView2NavigationCompletedEventArgs2))
            with_status->get_HttpStatusCode(&http_status);
        // A 503 comes with success false and http_status 503: the server was reached, so its page
        // stays and the retries end. A lost connection leaves 0 and goes on below.
        if (success || http_status != 0) {
            state_.site_answered();
            cancel_retry();
            return;
        }
        // Returning here leaves the retry state and a running timer as they are, so a cancelled
        // navigation does not put off the next try.
        if (is_cancellation(status) || !web_target_) return;
        if (const auto reason = unreachable_reason_for(status)) failed(*reason);
    }

    void retry() {
        if (webview_ && state_.attempt_due(navigating_)) webview_->Navigate(widen(start_address_).c_str());
    }

private:
    // One id per process names this feature's timer among the window's.
    static UINT_PTR retry_timer_id() {
        static const char tag = 0;
        return reinterpret_cast<UINT_PTR>(&tag);
    }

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
        retry_timer_ = SetTimer(window_, retry_timer_id(), static_cast<UINT>(delay.count() * 1000), nullptr) != 0;
    }

    void cancel_retry() {
        if (retry_timer_) KillTimer(window_, retry_timer_id());
        retry_timer_ = false;
    }

    HWND window_;
    std::string start_address_;
    ICoreWebView2* webview_ = nullptr;  // the window's current web view; identity and calls only
    offline_retry state_;
    bool retry_timer_ = false;
    bool navigating_ = false;
    std::string target_;      // where the navigation under way goes
    bool web_target_ = true;  // the navigation under way is to a web address
};

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    HWND window = on.window;
    ICoreWebView2* webview = on.webview;
    std::string start_address = on.game_site.href();
    auto watch = window_state<offline_watch>::of(window);
    if (!watch) {
        watch = std::make_shared<offline_watch>(window, std::move(start_address));
        if (!window_state<offline_watch>::keep(window, watch)) return;
    }
    watch->watch(webview);
    // The web view owns these handlers; a weak reference leaves the window the watch's owner.
    const std::weak_ptr<offline_watch> weak = watch;
    EventRegistrationToken token{};
    auto on_starting = make_callback<navigation_starting_callback>(
        [weak](ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) {
            if (const auto live = weak.lock(); live && live->is_current(sender)) live->navigation_starting(args);
            return S_OK;
        });
    webview->add_NavigationStarting(on_starting.get(), &token);
    auto on_completed = make_callback<navigation_completed_callback>(
        [weak](ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) {
            if (const auto live = weak.lock(); live && live->is_current(sender)) live->navigation_completed(args);
            return S_OK;
        });
    webview->add_NavigationCompleted(on_completed.get(), &token);
}
} // namespace

bool retry_from_offline_page(HWND window) {
    const auto watch = window_state<offline_watch>::of(window);
    return watch && watch->player_reload();
}

} // namespace shell::win32

void shell::feature::show_offline_page_on_failure(const setup& on) { win32::install(on); }
