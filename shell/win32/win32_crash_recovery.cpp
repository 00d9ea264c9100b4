// When the engine's processes die or hang under the page. A dead renderer leaves the web
// view usable, and the page is reloaded. A dead browser process takes the web view with
// it, and a new one is built in the same window. A page that stops responding gets a new
// web view too, in the same environment: its renderer is busy and would never take a
// reload, but closing its web view lets it go. Either way the page start-up script then
// restores the player's keys from their backup cookies, as on Linux after a crash.
// Crashes and hangs count in one budget; a browser process or a page that keeps failing,
// or a web view that cannot be rebuilt, ends the client rather than leaving a dead window.
// A frame's own renderer is left alone: the engine puts its error page in that frame, and
// the game page around it goes on.
//
// WebView2 calls made here: ICoreWebView2::add_ProcessFailed,
// ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind, ICoreWebView2::Reload;
// for a new web view ICoreWebView2Controller::Close, then what creating one calls.

#include <cstdio>
#include <string>

#include "shell/fatal.hpp"
#include "win32_backend.hpp"
#include "win32_com_handlers.hpp"

namespace shell::win32 {

namespace {
using process_failed_callback = com_callback<ICoreWebView2ProcessFailedEventHandler,
                                             IID_ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                                             ICoreWebView2ProcessFailedEventArgs*>;
}

void win32_backend::recover_from_process_failures(window_entry& entry) {
    const std::string label = entry.label;
    auto on_failed = make_callback<process_failed_callback>(
        [this, label](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
            guarded([&] {
                const auto* current = find(label);
                COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                if (!current || !same_object(current->webview.get(), sender)) return;
                if (SUCCEEDED(args->get_ProcessFailedKind(&kind))) process_failed(label, kind);
            });
            return S_OK;
        });
    EventRegistrationToken token{};
    entry.webview->add_ProcessFailed(on_failed.get(), &token);
}

void win32_backend::process_failed(const std::string& label, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    auto* entry = find(label);
    if (!entry) return;
    // The GPU process and the helpers are restarted by the engine; a frame's renderer
    // leaves an error page in its frame only. These three leave the game page dead.
    const bool browser = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
    // The engine reports a page that has not answered input for its own wait, and again
    // every few seconds while it stays hung: the first report ends the bounded wait.
    const bool hung = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
    if (!browser && !hung && kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return;

    const auto failure = browser ? page_failure::browser_lost : hung ? page_failure::hung : page_failure::crashed;
    if (entry->reloads.failed(failure, recovery_policy::clock::now()) == recovery_action::give_up) {
        if (browser)
            throw fatal_error("the web view's browser process ended again (" +
                              std::to_string(recovery_policy::max_reloads) + " restarts within a minute); giving up");
        if (hung)
            throw fatal_error("the game page stopped responding again (" + std::to_string(recovery_policy::max_reloads) +
                              " reloads within a minute); giving up");
        // As on Linux: the window stays, with the engine's page for the crash.
        if (!entry->gave_up_reloading)
            std::fprintf(stderr, "The page's web process crashed again (%d reloads within a minute); "
                                 "not reloading it any more.\n", recovery_policy::max_reloads);
        entry->gave_up_reloading = true;
        return;
    }
    entry->gave_up_reloading = false;
    // Out of the engine's event: rebuilding the web view waits for WebView2.
    if (browser || hung)
        post([this, label, browser] { replace_webview(label, browser); });
    else
        entry->webview->Reload();
}

void win32_backend::replace_webview(const std::string& label, bool environment_died) {
    auto* entry = find(label);
    if (!entry) return;
    // A dead web view's environment is dead too; every web view of it is rebuilt in a new one.
    if (environment_died && environment_.get() == entry->environment) environment_.reset();
    if (entry->controller) entry->controller->Close();
    entry->controller.reset();
    entry->webview.reset();
    entry->environment = nullptr;
    // Answers still owed to the dead web view's documents go nowhere.
    ++entry->senders.top_documents_seen;
    entry->senders.frames.clear();
    entry->senders.nested_frames_heard = false;
    const std::string address = entry->last_address.empty() ? entry->spec.description.start_url.href()
                                                            : entry->last_address;
    const std::string identifier = entry->spec.identifier;

    // A browser process that is still going away can fail the first new environment: one
    // more try, in another new environment, before giving up.
    auto rebuilt = ensure_environment(identifier);
    if (rebuilt) rebuilt = attach_webview(label, address);
    if (!rebuilt && (entry = find(label))) {
        if (entry->controller) entry->controller->Close();
        entry->controller.reset();
        entry->webview.reset();
        entry->environment = nullptr;
        environment_.reset();
        rebuilt = ensure_environment(identifier);
        if (rebuilt) rebuilt = attach_webview(label, address);
    }
    entry = find(label);
    // Closed by the player meanwhile: the application is ending anyway.
    if (!entry) return;
    if (!rebuilt)
        throw fatal_error(std::string(environment_died ? "the web view's browser process ended"
                                                       : "the game page stopped responding") +
                          " and no new web view could be made: " + rebuilt.error_value().message);
    resize_webview(*entry);
    if (IsIconic(entry->hwnd)) {
        entry->controller->put_IsVisible(FALSE);
        entry->hidden_while_minimized = true;
    }
    if (GetForegroundWindow() == entry->hwnd) entry->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

} // namespace shell::win32
