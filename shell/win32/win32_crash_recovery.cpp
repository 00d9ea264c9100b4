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
#include "page_policy/rebuild_attempts.hpp"
#include "page_policy/recovery_policy.hpp"
#include "profile/support_log.hpp"
#include "profile/support_log_events.hpp"
#include "shell/url.hpp"
#include "win32_com_handlers.hpp"
#include "win32_no_webview_message.hpp"
#include "win32_offline_page.hpp"
#include "win32_page_reload.hpp"
#include "win32_text.hpp"
#include "win32_window_state.hpp"

namespace shell::win32 {

namespace {
using clock = recovery_policy::clock;

// The window's timers (WM_TIMER to the window, seen in after_message).
constexpr UINT_PTR probe_timer = 0x5243;     // every probe_interval: ask the page
constexpr UINT_PTR deadline_timer = 0x5244;  // once, at the policy's hang deadline
constexpr UINT_PTR rebuild_timer = 0x5245;   // once: the browser exit's wait, or the next try

// A web address the web view showed; what a new web view returns to after a crash.
std::optional<std::string> web_address(ICoreWebView2* webview) {
    cotask_string source;
    if (FAILED(webview->get_Source(source.put())) || !source) return std::nullopt;
    auto address = url::parse(narrow(source.get()));
    if (!address || (address->scheme() != "https" && address->scheme() != "http")) return std::nullopt;
    return address->href();
}

UINT timer_wait(std::chrono::milliseconds wait) {
    return static_cast<UINT>(std::clamp<long long>(wait.count(), USER_TIMER_MINIMUM, 0x7FFFFFFF));
}

// A web view to be made: where it goes, whether in a new environment, and whether the
// client's gave-up page follows.
struct rebuild_plan {
    std::string address;
    bool environment_died = false;
    std::optional<page_failure> gave_up;
};

// One window's recovery, kept with the window.
class process_recovery : public std::enable_shared_from_this<process_recovery> {
public:
    process_recovery(HWND window, backend& platform, std::string start_address, webview_rebuild rebuild)
        : window_(window), platform_(platform), start_address_(std::move(start_address)),
          rebuild_(std::move(rebuild)) {
        SetTimer(window_, probe_timer, timer_wait(probe_interval), nullptr);
    }
    process_recovery(const process_recovery&) = delete;
    process_recovery& operator=(const process_recovery&) = delete;

    void watch(ICoreWebView2* webview, ICoreWebView2Environment* environment) {
        webview_ = webview;
        ++generation_;
        probe_sent_.reset();
        reload_when_answered_.reset();
        policy_.document_started();
        KillTimer(window_, deadline_timer);
        // This web view's browser process runs; an exit heard from now on is its own.
        browser_exited_ = false;
        watch_browser_exit(environment);
        auto self = shared_from_this();
        EventRegistrationToken token{};
        auto on_failed = make_callback<process_failed_callback>(
            [self](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
                COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                // A web view replaced after a failure may still report; it is gone already.
                if (!self->is_current(sender)) return S_OK;
                if (SUCCEEDED(args->get_ProcessFailedKind(&kind))) self->process_failed(kind, end_of(args));
                return S_OK;
            });
        webview->add_ProcessFailed(on_failed.get(), &token);
        auto on_starting = make_callback<navigation_starting_callback>(
            [self](ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) {
                if (!self->is_current(sender)) return S_OK;
                self->navigation_starting(args);
                return S_OK;
            });
        webview->add_NavigationStarting(on_starting.get(), &token);
        auto on_content = make_callback<content_loading_callback>(
            [self](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) {
                if (!self->is_current(sender)) return S_OK;
                self->document_started(sender);
                return S_OK;
            });
        webview->add_ContentLoading(on_content.get(), &token);
        auto on_completed = make_callback<navigation_completed_callback>(
            [self](ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) {
                UINT64 id = 0;
                if (self->is_current(sender) && SUCCEEDED(args->get_NavigationId(&id))) self->navigation_ended(id);
                return S_OK;
            });
        webview->add_NavigationCompleted(on_completed.get(), &token);
    }

    // Each of the window's messages, after the window's own handling.
    void after_message(UINT message, WPARAM wparam) {
        if (message == WM_TIMER) {
            if (wparam == probe_timer || wparam == deadline_timer) {
                if (wparam == deadline_timer) KillTimer(window_, deadline_timer);
                check_the_page();
            } else if (wparam == rebuild_timer) {
                KillTimer(window_, rebuild_timer);
                rebuild_due();
            }
        } else if (message_.is_retry(message, wparam)) {
            player_retry();
        } else if (message == WM_SIZE) {
            message_.layout();
        } else if (message == WM_SETFOCUS) {
            message_.focus();
        } else if (message == WM_DESTROY) {
            // The environment goes with the window's web views, not later with this state.
            if (watched_environment_) watched_environment_->remove_BrowserProcessExited(exit_token_);
            watched_environment_.reset();
            webview_ = nullptr;
            plan_.reset();
        }
    }

    void player_reload(reload_kind kind) {
        reload_when_answered_.reset();
        if (showing_gave_up_page_ || policy_.given_up()) {
            log_event(log_line::reload(log_line::player_reload_cause(kind, true, false), come_back_to()));
            showing_gave_up_page_ = false;
            gave_up_page_coming_ = false;
            policy_.player_reload(clock::now());
            policy_.answered();
            if (webview_) webview_->Navigate(widen(come_back_to()).c_str());
            return;
        }
        const auto now = clock::now();
        const auto cause = log_line::player_reload_cause(kind, false, false);
        // A page that is loading is not judged: the player's reload is a reload.
        if (!policy_.judges_the_page()) {
            log_event(log_line::reload(cause, come_back_to()));
            policy_.player_reload(now);
            if (webview_) reload_page(webview_, kind);
            return;
        }
        if (probe_sent_) policy_.silent_since(*probe_sent_);
        if (policy_.player_reload(now) == recovery_action::end_and_reload) {
            log_event(log_line::reload(log_line::player_reload_cause(kind, false, true), come_back_to()));
            act(page_failure::hung, recovery_action::end_and_reload);
            return;
        }
        log_event(log_line::reload(cause, come_back_to()));
        // A page that answers takes the reload; one that does not gets a new web view
        // within the player's patience (the deadline).
        reload_when_answered_ = kind;
        if (!probe_sent_) send_probe(now);
        else policy_.silent_since(*probe_sent_);
        watch_deadline();
    }

private:
    bool is_current(ICoreWebView2* sender) const { return webview_ && same_object(webview_, sender); }
    const std::string& come_back_to() const { return last_address_.empty() ? start_address_ : last_address_; }

    // BrowserProcessExited comes once the browser process has let go of the profile;
    // the handler stays with the environment, which the window holds until a new one.
    void watch_browser_exit(ICoreWebView2Environment* environment) {
        if (watched_environment_ && environment && same_object(watched_environment_.get(), environment)) return;
        if (watched_environment_) watched_environment_->remove_BrowserProcessExited(exit_token_);
        watched_environment_ = com_ptr<ICoreWebView2Environment>(environment)
                                   .query<ICoreWebView2Environment5>(IID_ICoreWebView2Environment5);
        if (!watched_environment_) return;
        // Weak: the environment holds the handler, and the window's state must not be held by it.
        std::weak_ptr<process_recovery> weak = weak_from_this();
        auto on_exit = make_callback<browser_exited_callback>(
            [weak](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) {
                if (const auto self = weak.lock()) self->browser_exited();
                return S_OK;
            });
        if (FAILED(watched_environment_->add_BrowserProcessExited(on_exit.get(), &exit_token_)))
            watched_environment_.reset();
    }

    void browser_exited() {
        browser_exited_ = true;
        if (!awaiting_browser_exit_) return;
        awaiting_browser_exit_ = false;
        KillTimer(window_, rebuild_timer);
        log_event(log_line::rebuild_waited(true));
        post_rebuild();
    }

    // How a renderer ended, in the support log's words. The reason comes with
    // ICoreWebView2ProcessFailedEventArgs2 (1.0.818.41); an older runtime only says it ended.
    static process_end end_of(ICoreWebView2ProcessFailedEventArgs* args) {
        const auto with_reason = com_ptr<ICoreWebView2ProcessFailedEventArgs>(args).query<
            ICoreWebView2ProcessFailedEventArgs2>(IID_ICoreWebView2ProcessFailedEventArgs2);
        COREWEBVIEW2_PROCESS_FAILED_REASON reason{};
        if (!with_reason || FAILED(with_reason->get_Reason(&reason))) return process_end::crashed;
        return reason == COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY ? process_end::out_of_memory
                                                                          : process_end::crashed;
    }

    void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind, process_end end) {
        switch (kind) {
            case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED: failed(page_failure::browser_lost); return;
            case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED: failed(page_failure::crashed, end); return;
            case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE: engine_reports_silence(); return;
            // The GPU process and the helpers are restarted by the engine; a frame's
            // renderer leaves an error page in its frame only.
            default: return;
        }
    }

    // The engine says the page stopped answering input; it may only be busy. Its first
    // report starts the wait (during a navigation too: the engine judges the process);
    // the reports after it, every few seconds, change nothing (the earliest counts).
    void engine_reports_silence() {
        if (policy_.given_up()) return;
        policy_.silent_since(clock::now());
    }

    void navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
        // Reload on the client's own page (a link to the game) is the player's reload.
        if (policy_.given_up() && showing_gave_up_page_) {
            showing_gave_up_page_ = false;
            policy_.player_reload(clock::now());
            log_event(log_line::reload(reload_cause::player_from_gave_up_page, come_back_to()));
        }
        UINT64 id = 0;
        if (SUCCEEDED(args->get_NavigationId(&id))) navigation_id_ = id;
        // Until the new document starts the page is not judged; a question outstanding
        // now is answered by that document.
        policy_.navigation_started();
        reload_when_answered_.reset();
        KillTimer(window_, deadline_timer);
    }

    void document_started(ICoreWebView2* sender) {
        policy_.document_started();
        // A question asked during the navigation runs in this document from now.
        if (probe_sent_) probe_sent_ = clock::now();
        KillTimer(window_, deadline_timer);
        // The client's page is a string document (a data: address); the blank page
        // a new web view may show before it is not.
        cotask_string source;
        const bool string_document = SUCCEEDED(sender->get_Source(source.put())) && source &&
                                     std::wstring_view(source.get()).starts_with(L"data:");
        showing_gave_up_page_ = gave_up_page_coming_ && string_document;
        if (string_document) gave_up_page_coming_ = false;
        if (auto address = web_address(sender)) last_address_ = std::move(*address);
    }

    // A navigation that brought no document (cancelled, failed): the page shown stays
    // and is judged again; a question sent meanwhile waits for a document that may never
    // come, and no longer counts.
    void navigation_ended(UINT64 id) {
        if (id != navigation_id_ || policy_.judges_the_page()) return;
        policy_.document_started();
        probe_sent_.reset();
        ++probe_number_;
    }

    // On the probe timer and at the deadline.
    void check_the_page() {
        if (!webview_ || rebuilding_ || plan_) return;
        const auto now = clock::now();
        if (probe_sent_ && policy_.judges_the_page()) policy_.silent_since(*probe_sent_);
        if (policy_.hang_due(now)) {
            failed(page_failure::hung);
            return;
        }
        if (!probe_sent_) send_probe(now);
        watch_deadline();
    }

    // A question the page answers at once when it runs at all.
    void send_probe(clock::time_point now) {
        if (!webview_) return;
        const unsigned number = ++probe_number_;
        probe_sent_ = now;
        if (policy_.judges_the_page()) policy_.silent_since(now);
        auto self = shared_from_this();
        const unsigned generation = generation_;
        auto answered = make_callback<script_executed_callback>([self, generation, number](HRESULT, LPCWSTR) {
            if (generation != self->generation_ || number != self->probe_number_) return S_OK;
            self->probe_answered();
            return S_OK;
        });
        if (FAILED(webview_->ExecuteScript(L"0", answered.get()))) probe_sent_.reset();
    }

    void probe_answered() {
        probe_sent_.reset();
        policy_.answered();
        KillTimer(window_, deadline_timer);
        if (const auto kind = std::exchange(reload_when_answered_, std::nullopt))
            if (webview_) reload_page(webview_, *kind);
    }

    // A one-off check at the policy's deadline, which may come before the next probe.
    void watch_deadline() {
        KillTimer(window_, deadline_timer);
        const auto deadline = policy_.hang_deadline();
        if (!deadline) return;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - clock::now());
        SetTimer(window_, deadline_timer, timer_wait(wait), nullptr);
    }

    void failed(page_failure failure, process_end end = process_end::crashed) {
        const auto now = clock::now();
        const bool player_asked = failure == page_failure::hung && policy_.hang_ends_player_reload(now);
        const bool gave_up_before = policy_.given_up();
        const auto action = policy_.failed(failure, now);
        KillTimer(window_, deadline_timer);
        probe_sent_.reset();
        reload_when_answered_.reset();
        log_failure(failure, end, action, player_asked, gave_up_before);
        act(failure, action);
    }

    void log_failure(page_failure failure, process_end end, recovery_action action, bool player_asked,
                     bool gave_up_before) {
        const auto& address = come_back_to();
        switch (failure) {
            case page_failure::crashed: log_event(log_line::crash(end, address)); break;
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
                plan_rebuild({come_back_to(), failure == page_failure::browser_lost, std::nullopt});
                return;
            case recovery_action::give_up:
                // The window stays, with the client's own page. A web view whose page is
                // hung or whose browser process died cannot show it: a new one does, on a
                // blank page first.
                if (failure == page_failure::crashed) show_gave_up_page(failure);
                else plan_rebuild({"about:blank", failure == page_failure::browser_lost, failure});
                return;
        }
    }

    // The old web view is done with; the new one comes once the old browser process has
    // let go of the profile, or after the bounded wait when its word does not come.
    void plan_rebuild(rebuild_plan plan) {
        webview_ = nullptr;
        const bool wait_for_exit = plan.environment_died && !browser_exited_ && watched_environment_;
        plan_ = std::move(plan);
        if (!wait_for_exit) {
            post_rebuild();
            return;
        }
        awaiting_browser_exit_ = true;
        SetTimer(window_, rebuild_timer, timer_wait(browser_exit_wait), nullptr);
    }

    void post_rebuild() {
        // Out of the engine's event: building a web view waits for WebView2.
        platform_.post([self = shared_from_this()] { self->try_rebuild(); });
    }

    void rebuild_due() {
        if (awaiting_browser_exit_) {
            awaiting_browser_exit_ = false;
            log_event(log_line::rebuild_waited(false));
        }
        try_rebuild();
    }

    void try_rebuild() {
        if (!plan_ || rebuilding_ || !IsWindow(window_)) return;
        const rebuild_plan plan = *plan_;
        rebuilding_ = true;
        const auto rebuilt = rebuild_(plan.address, plan.environment_died);
        rebuilding_ = false;
        if (!IsWindow(window_)) return;
        if (rebuilt) {
            plan_.reset();
            attempts_.succeeded();
            message_.hide();
            if (plan.gave_up) show_gave_up_page(*plan.gave_up);
            return;
        }
        // Whatever was made is gone again; the next try starts from a new environment.
        webview_ = nullptr;
        plan_->environment_died = true;
        const auto wait = attempts_.failed();
        log_event(log_line::rebuild_failed(rebuilt.error_value().message, wait));
        if (wait) {
            SetTimer(window_, rebuild_timer, timer_wait(*wait), nullptr);
            return;
        }
        message_.show(window_);
    }

    // Retry on the client's message (its button, F5): the game, with a new budget.
    void player_retry() {
        if (!plan_ || rebuilding_) return;
        log_event(log_line::reload(reload_cause::player_retry, come_back_to()));
        message_.hide();
        KillTimer(window_, rebuild_timer);
        attempts_.player_retry();
        policy_.player_reload(clock::now());
        plan_->address = come_back_to();
        plan_->gave_up.reset();
        try_rebuild();
    }

    void show_gave_up_page(page_failure failure) {
        auto page = render_gave_up_page(gave_up_page_template,
                                        gave_up_page_facts{failure, come_back_to(), offline_page_artwork});
        if (!page || !webview_) return;
        gave_up_page_coming_ = true;
        webview_->NavigateToString(widen(*page).c_str());
    }

    HWND window_;
    backend& platform_;
    std::string start_address_;
    webview_rebuild rebuild_;
    ICoreWebView2* webview_ = nullptr;  // the window's current web view; identity and calls only
    unsigned generation_ = 0;           // counts web views, for answers from an older one
    std::string last_address_;          // the last web address shown
    recovery_policy policy_;
    rebuild_attempts attempts_;
    no_webview_message message_;
    std::optional<clock::time_point> probe_sent_;  // a question not yet answered, judged from then
    unsigned probe_number_ = 0;                    // the question an answer is for
    UINT64 navigation_id_ = 0;                     // the top document's latest navigation
    com_ptr<ICoreWebView2Environment5> watched_environment_;
    EventRegistrationToken exit_token_{};
    bool browser_exited_ = false;         // the current browser process's exit was heard
    bool awaiting_browser_exit_ = false;  // a rebuild waits for it
    std::optional<rebuild_plan> plan_;    // a web view still to be made
    bool rebuilding_ = false;             // the rebuild's waits pump messages
    std::optional<reload_kind> reload_when_answered_;  // the player's reload waits for the page's answer
    bool gave_up_page_coming_ = false;    // asked for; its document has not come yet
    bool showing_gave_up_page_ = false;
};

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    HWND window = on.window;
    ICoreWebView2* webview = on.webview;
    backend& platform = on.platform;
    const std::string start_address = on.game_site.href();
    webview_rebuild rebuild = on.rebuild;
    ICoreWebView2Environment* environment = on.environment;
    auto recovery = window_state<process_recovery>::of(window);
    if (!recovery) {
        recovery = std::make_shared<process_recovery>(window, platform, start_address, std::move(rebuild));
        if (!window_state<process_recovery>::keep(window, recovery)) return;
    }
    recovery->watch(webview, environment);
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
