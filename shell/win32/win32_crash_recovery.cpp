#include "win32_crash_recovery.hpp"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "page_policy/recovery_policy.hpp"
#include "shell/fatal.hpp"
#include "shell/url.hpp"
#include "win32_com_handlers.hpp"
#include "win32_text.hpp"
#include "win32_window_state.hpp"

namespace shell::win32 {

namespace {
using process_failed_callback = com_callback<ICoreWebView2ProcessFailedEventHandler,
                                             IID_ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                                             ICoreWebView2ProcessFailedEventArgs*>;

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
    process_recovery(backend& platform, std::string start_address, webview_rebuild rebuild)
        : platform_(platform), start_address_(std::move(start_address)), rebuild_(std::move(rebuild)) {}

    void watch(ICoreWebView2* webview) {
        webview_ = webview;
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
                if (auto address = web_address(sender)) self->last_address_ = std::move(*address);
                return S_OK;
            });
        webview->add_ContentLoading(on_content.get(), &token);
    }

private:
    bool is_current(ICoreWebView2* sender) const { return webview_ && same_object(webview_, sender); }

    void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
        // The GPU process and the helpers are restarted by the engine; a frame's renderer
        // leaves an error page in its frame only. These three leave the game page dead.
        const bool browser = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
        // The engine reports a page that has not answered input for its own wait, and again
        // every few seconds while it stays hung: the first report ends the bounded wait.
        const bool hung = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
        if (!browser && !hung && kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return;

        const auto failure = browser ? page_failure::browser_lost : hung ? page_failure::hung : page_failure::crashed;
        if (reloads_.failed(failure, recovery_policy::clock::now()) == recovery_action::give_up) {
            if (browser)
                throw fatal_error("the web view's browser process ended again (" +
                                  std::to_string(recovery_policy::max_reloads) + " restarts within a minute); giving up");
            if (hung)
                throw fatal_error("the game page stopped responding again (" +
                                  std::to_string(recovery_policy::max_reloads) + " reloads within a minute); giving up");
            // As on Linux: the window stays, with the engine's page for the crash.
            if (!gave_up_reloading_)
                std::fprintf(stderr, "The page's web process crashed again (%d reloads within a minute); "
                                     "not reloading it any more.\n", recovery_policy::max_reloads);
            gave_up_reloading_ = true;
            return;
        }
        gave_up_reloading_ = false;
        // Out of the engine's event: rebuilding the web view waits for WebView2.
        if (browser || hung)
            platform_.post([self = shared_from_this(), browser] { self->replace_webview(browser); });
        else
            webview_->Reload();
    }

    void replace_webview(bool environment_died) {
        // The dead web view is closed by the rebuild, which watches the new one.
        webview_ = nullptr;
        const auto rebuilt = rebuild_(last_address_.empty() ? start_address_ : last_address_, environment_died);
        if (!rebuilt)
            throw fatal_error(std::string(environment_died ? "the web view's browser process ended"
                                                           : "the game page stopped responding") +
                              " and no new web view could be made: " + rebuilt.error_value().message);
    }

    backend& platform_;
    std::string start_address_;
    webview_rebuild rebuild_;
    ICoreWebView2* webview_ = nullptr;  // the window's current web view; identity and Reload only
    // The last web address shown, and the automatic reloads after crashes.
    std::string last_address_;
    recovery_policy reloads_;
    bool gave_up_reloading_ = false;
};
} // namespace

void recover_from_process_failures(HWND window, ICoreWebView2* webview, backend& platform,
                                   const std::string& start_address, webview_rebuild rebuild) {
    auto recovery = window_state<process_recovery>::of(window);
    if (!recovery) {
        recovery = std::make_shared<process_recovery>(platform, start_address, std::move(rebuild));
        if (!window_state<process_recovery>::keep(window, recovery)) return;
    }
    recovery->watch(webview);
}

} // namespace shell::win32
