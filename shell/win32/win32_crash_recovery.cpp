#include "win32_crash_recovery.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "loop/callback_guard.hpp"
#include "page_policy/gave_up_page.hpp"
#include "page_policy/offline_page.hpp"
#include "page_policy/recovery_policy.hpp"
#include "profile/support_log.hpp"
#include "profile/support_log_events.hpp"
#include "shell/fatal.hpp"
#include "shell/url.hpp"
#include "win32_com_handlers.hpp"
#include "win32_offline_page.hpp"
#include "win32_page_reload.hpp"
#include "win32_text.hpp"
#include "win32_window_state.hpp"

namespace shell::win32 {

namespace {
using clock = recovery_policy::clock;

// A web address the web view showed; what a new web view returns to after a crash.
std::optional<std::string> web_address(ICoreWebView2* webview) {
    cotask_string source;
    if (FAILED(webview->get_Source(source.put())) || !source) return std::nullopt;
    auto address = url::parse(narrow(source.get()));
    if (!address || (address->scheme() != "https" && address->scheme() != "http")) return std::nullopt;
    return address->href();
}

// One window's recovery, kept with the window.
class process_recovery : public std::enable_shared_from_this<process_recovery> {
public:
    process_recovery(HWND window, backend& platform, std::string start_address, webview_rebuild rebuild)
        : window_(window), platform_(platform), start_address_(std::move(start_address)), rebuild_(std::move(rebuild)) {}
    ~process_recovery() { stop_timer(); }
    process_recovery(const process_recovery&) = delete;
    process_recovery& operator=(const process_recovery&) = delete;

    void watch(ICoreWebView2* webview) {
        webview_ = webview;
        ++generation_;
        policy_.answered();
        stop_timer();
        auto self = shared_from_this();
        EventRegistrationToken token{};
        auto on_failed = make_callback<process_failed_callback>(
            [self](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
                COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                // A web view replaced after a failure may still report; it is gone already.
                if (!self->is_current(sender)) return S_OK;
                if (SUCCEEDED(args->get_ProcessFailedKind(&kind))) self->process_failed(kind);
                return S_OK;
            });
        webview->add_ProcessFailed(on_failed.get(), &token);
        auto on_content = make_callback<content_loading_callback>(
            [self](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) {
                if (!self->is_current(sender)) return S_OK;
                // A new document: the page answers again.
                self->policy_.answered();
                // The client's page is a string document (a data: address); the blank page
                // a new web view may show before it is not.
                cotask_string source;
                const bool string_document = SUCCEEDED(sender->get_Source(source.put())) && source &&
                                             std::wstring_view(source.get()).starts_with(L"data:");
                self->showing_gave_up_page_ = self->gave_up_page_coming_ && string_document;
                if (string_document) self->gave_up_page_coming_ = false;
                self->stop_timer();
                if (auto address = web_address(sender)) self->last_address_ = std::move(*address);
                return S_OK;
            });
        webview->add_ContentLoading(on_content.get(), &token);
        auto on_starting = make_callback<navigation_starting_callback>(
            [self](ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs*) {
                // Reload on the client's own page (a link to the game) is the player's reload.
                if (self->is_current(sender) && self->policy_.given_up() && self->showing_gave_up_page_) {
                    self->showing_gave_up_page_ = false;
                    self->policy_.player_reload(clock::now());
                    self->policy_.answered();
                    log_event(log_line::reload(reload_cause::player_from_gave_up_page, self->come_back_to()));
                }
                return S_OK;
            });
        webview->add_NavigationStarting(on_starting.get(), &token);
    }

    void player_reload(reload_kind kind) {
        reload_when_answered_.reset();
        if (showing_gave_up_page_ || policy_.given_up()) {
            log_event(log_line::reload(reload_cause::player_from_gave_up_page, come_back_to()));
            showing_gave_up_page_ = false;
            gave_up_page_coming_ = false;
            policy_.player_reload(clock::now());
            policy_.answered();
            if (webview_) webview_->Navigate(widen(come_back_to()).c_str());
            return;
        }
        if (policy_.player_reload(clock::now()) == recovery_action::end_and_reload) {
            log_event(log_line::reload(reload_cause::player_page_not_answering, come_back_to()));
            act(page_failure::hung, recovery_action::end_and_reload);
            return;
        }
        log_event(log_line::reload(
            kind == reload_kind::without_cache ? reload_cause::player_without_cache : reload_cause::player,
            come_back_to()));
        // A page that answers takes the reload; one that does not gets a new web view
        // within the player's patience (the timer).
        policy_.silent_since(clock::now());
        reload_when_answered_ = kind;
        ask_the_page();
    }

private:
    bool is_current(ICoreWebView2* sender) const { return webview_ && same_object(webview_, sender); }
    const std::string& come_back_to() const { return last_address_.empty() ? start_address_ : last_address_; }

    void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
        switch (kind) {
            case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED: failed(page_failure::browser_lost); return;
            case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED: failed(page_failure::crashed); return;
            case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE: silent(); return;
            // The GPU process and the helpers are restarted by the engine; a frame's
            // renderer leaves an error page in its frame only.
            default: return;
        }
    }

    // The engine says the page stopped answering input; it may only be busy. The first
    // report starts the wait; the reports after it, every few seconds, change nothing.
    void silent() {
        if (policy_.given_up()) return;
        const bool first = !policy_.hang_deadline();
        policy_.silent_since(clock::now());
        if (!first) return;
        ask_the_page();
    }

    // A question the page answers at once when it runs at all, and its deadline.
    void ask_the_page() {
        auto self = shared_from_this();
        const unsigned generation = generation_;
        auto answered = make_callback<script_executed_callback>([self, generation](HRESULT, LPCWSTR) {
            if (generation != self->generation_) return S_OK;
            self->policy_.answered();
            self->stop_timer();
            if (const auto kind = std::exchange(self->reload_when_answered_, std::nullopt))
                reload_page(self->webview_, *kind);
            return S_OK;
        });
        if (!webview_ || FAILED(webview_->ExecuteScript(L"0", answered.get()))) return;
        arm_timer();
    }

    void arm_timer() {
        stop_timer();
        const auto deadline = policy_.hang_deadline();
        if (!deadline) return;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - clock::now());
        // A timer of the window's: it finds the window's recovery, and goes with the window.
        timer_ = SetTimer(window_, hang_timer_id(), static_cast<UINT>(std::max<long long>(wait.count(), USER_TIMER_MINIMUM)),
                          on_timer) != 0;
    }

    void stop_timer() {
        if (!timer_) return;
        KillTimer(window_, hang_timer_id());
        timer_ = false;
    }

    // One id per process names this feature's timer among the window's.
    static UINT_PTR hang_timer_id() {
        static const char tag = 0;
        return reinterpret_cast<UINT_PTR>(&tag);
    }

    static void CALLBACK on_timer(HWND window, UINT, UINT_PTR id, DWORD) {
        KillTimer(window, id);
        const auto self = window_state<process_recovery>::of(window);
        if (!self) return;
        self->timer_ = false;
        run_guarded([&] {
            if (self->policy_.hang_due(clock::now())) self->failed(page_failure::hung);
            else self->arm_timer();
        });
    }

    void failed(page_failure failure) {
        const auto now = clock::now();
        const bool player_asked = failure == page_failure::hung && policy_.hang_ends_player_reload(now);
        const bool gave_up_before = policy_.given_up();
        const auto action = policy_.failed(failure, now);
        stop_timer();
        reload_when_answered_.reset();
        log_failure(failure, action, player_asked, gave_up_before);
        act(failure, action);
    }

    void log_failure(page_failure failure, recovery_action action, bool player_asked, bool gave_up_before) {
        const auto& address = come_back_to();
        switch (failure) {
            case page_failure::crashed: log_event(log_line::crash(process_end::crashed, address)); break;
            case page_failure::browser_lost: log_event(log_line::crash(process_end::browser_lost, address)); break;
            case page_failure::hung:
                // The player's reload, which the page did not take, goes on: no automatic one.
                if (player_asked) {
                    log_event(log_line::reload(reload_cause::player_page_not_answering, address));
                    return;
                }
                log_event(log_line::hang(address));
                break;
        }
        if (const auto cause = log_line::automatic_reload_cause(action, false)) log_event(log_line::reload(*cause, address));
        else if (!gave_up_before) log_event(log_line::gave_up(failure, address));
    }

    void act(page_failure failure, recovery_action action) {
        switch (action) {
            case recovery_action::reload:
                if (webview_) webview_->Reload();
                return;
            case recovery_action::end_and_reload:
            case recovery_action::rebuild:
                // Out of the engine's event: building a web view waits for WebView2.
                platform_.post([self = shared_from_this(), failure] {
                    self->replace_webview(self->come_back_to(), failure == page_failure::browser_lost);
                });
                return;
            case recovery_action::give_up:
                give_up(failure);
                return;
        }
    }

    // The window stays, with the client's own page. A web view whose page is hung or
    // whose browser process died cannot show it: a new one does, on a blank page first.
    void give_up(page_failure failure) {
        if (failure == page_failure::crashed) {
            show_gave_up_page(failure);
            return;
        }
        platform_.post([self = shared_from_this(), failure] {
            if (self->replace_webview("about:blank", failure == page_failure::browser_lost)) self->show_gave_up_page(failure);
        });
    }

    void show_gave_up_page(page_failure failure) {
        auto page = render_gave_up_page(gave_up_page_template,
                                        gave_up_page_facts{failure, come_back_to(), offline_page_artwork});
        if (!page || !webview_) return;
        gave_up_page_coming_ = true;
        webview_->NavigateToString(widen(*page).c_str());
    }

    bool replace_webview(const std::string& address, bool environment_died) {
        // The dead web view is closed by the rebuild, which watches the new one.
        webview_ = nullptr;
        const auto rebuilt = rebuild_(address, environment_died);
        if (!rebuilt)
            throw fatal_error(std::string(environment_died ? "the web view's browser process ended"
                                                           : "the game page stopped responding") +
                              " and no new web view could be made: " + rebuilt.error_value().message);
        return webview_ != nullptr;
    }

    HWND window_;
    backend& platform_;
    std::string start_address_;
    webview_rebuild rebuild_;
    ICoreWebView2* webview_ = nullptr;  // the window's current web view; identity and calls only
    unsigned generation_ = 0;           // counts web views, for answers from an older one
    std::string last_address_;          // the last web address shown
    recovery_policy policy_;
    bool timer_ = false;
    std::optional<reload_kind> reload_when_answered_;  // the player's reload waits for the page's answer
    bool gave_up_page_coming_ = false;   // asked for; its document has not come yet
    bool showing_gave_up_page_ = false;
};

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    HWND window = on.window;
    ICoreWebView2* webview = on.webview;
    backend& platform = on.platform;
    const std::string start_address = on.game_site.href();
    webview_rebuild rebuild = on.rebuild;
    auto recovery = window_state<process_recovery>::of(window);
    if (!recovery) {
        recovery = std::make_shared<process_recovery>(window, platform, start_address, std::move(rebuild));
        if (!window_state<process_recovery>::keep(window, recovery)) return;
    }
    recovery->watch(webview);
}
} // namespace

void reload_for_the_player(HWND window, ICoreWebView2* webview, reload_kind kind) {
    // The offline page has nothing of its own to reload: the site is tried again.
    if (retry_from_offline_page(window)) return;
    if (const auto recovery = window_state<process_recovery>::of(window)) recovery->player_reload(kind);
    else reload_page(webview, kind);
}

} // namespace shell::win32

void shell::feature::recover_from_process_failures(const setup& on) { win32::install(on); }
