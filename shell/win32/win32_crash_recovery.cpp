// When the engine's processes die under the page. A dead renderer leaves the web view
// usable, and the page is reloaded; a dead browser process takes the web view with it,
// and a new one is built in the same window. Either way the page start-up script then
// restores the player's keys from their backup cookies, as on Linux after a crash.
// Within the same limit as there; a browser process that keeps dying, or a web view
// that cannot be rebuilt, ends the client rather than leaving a dead window.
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
    // Frames' renderers, the GPU process and the helpers come back by themselves, and an
    // unresponsive page may still recover; only these two leave the page dead.
    const bool browser = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
    if (!browser && kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return;

    if (!entry->reloads.take(reload_budget::clock::now())) {
        if (browser)
            throw fatal_error("the web view's browser process ended again (" +
                              std::to_string(reload_budget::max_reloads) + " restarts within a minute); giving up");
        // As on Linux: the window stays, with the engine's page for the crash.
        if (!entry->gave_up_reloading)
            std::fprintf(stderr, "The page's web process crashed again (%d reloads within a minute); "
                                 "not reloading it any more.\n", reload_budget::max_reloads);
        entry->gave_up_reloading = true;
        return;
    }
    entry->gave_up_reloading = false;
    // Out of the engine's event: rebuilding the web view waits for WebView2.
    if (browser)
        post([this, label] { replace_webview(label); });
    else
        entry->webview->Reload();
}

void win32_backend::replace_webview(const std::string& label) {
    auto* entry = find(label);
    if (!entry) return;
    // The dead web view's environment is dead too; every web view of it is rebuilt in a new one.
    if (environment_.get() == entry->environment) environment_.reset();
    if (entry->controller) entry->controller->Close();
    entry->controller.reset();
    entry->webview.reset();
    entry->environment = nullptr;
    // Answers still owed to the dead web view's documents go nowhere.
    ++entry->senders.top_document;
    entry->senders.frames.clear();
    const std::string address = entry->last_address.empty() ? entry->wanted.description.start_url.href()
                                                            : entry->last_address;
    const std::string identifier = entry->wanted.identifier;

    auto rebuilt = ensure_environment(identifier);
    if (rebuilt) rebuilt = attach_webview(label, address);
    entry = find(label);
    // Closed by the player meanwhile: the application is ending anyway.
    if (!entry) return;
    if (!rebuilt)
        throw fatal_error("the web view's browser process ended and no new web view could be made: " +
                          rebuilt.error_value().message);
    resize_webview(*entry);
    if (GetForegroundWindow() == entry->hwnd) entry->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

} // namespace shell::win32
