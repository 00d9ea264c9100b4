#include "win32_outside_links.hpp"

#include <shellapi.h>

#include "page_policy/outside_link.hpp"
#include "win32_com_handlers.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {
using new_window_requested_callback =
    com_callback<ICoreWebView2NewWindowRequestedEventHandler, IID_ICoreWebView2NewWindowRequestedEventHandler,
                 ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;
} // namespace

void send_new_windows_to_browser(ICoreWebView2* webview) {
    auto on_new_window = make_callback<new_window_requested_callback>(
        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            // Handled with no new window given: the engine opens none, window.open answers null.
            args->put_Handled(TRUE);
            cotask_string uri;
            if (FAILED(args->get_Uri(uri.put())) || !uri) return S_OK;
            const auto outcome = decide_outside_link(narrow(uri.get()));
            // The parsed and re-serialized address goes to the shell's default handler for
            // its scheme, which only http or https can be here.
            if (outcome.action == outside_link_action::open_in_browser)
                ShellExecuteW(nullptr, L"open", widen(outcome.text).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
            return S_OK;
        });
    EventRegistrationToken token{};
    webview->add_NewWindowRequested(on_new_window.get(), &token);
}

} // namespace shell::win32
