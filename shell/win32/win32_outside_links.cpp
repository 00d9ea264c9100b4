#include "win32_outside_links.hpp"

#include <shellapi.h>

#include <memory>

#include "page_policy/link_throttle.hpp"
#include "page_policy/outside_link.hpp"
#include "win32_com_handlers.hpp"
#include "win32_text.hpp"
#include "win32_window_state.hpp"

namespace shell::win32 {

// Only http and https addresses come here; the shell's default handler for their scheme
// is the player's browser.
void open_in_browser(const std::string& address) {
    ShellExecuteW(nullptr, L"open", widen(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void open_in_default_browser(backend& platform, HWND window, std::string address) {
    auto throttle = window_state<link_throttle>::of(window);
    if (!throttle) {
        throttle = std::make_shared<link_throttle>();
        // A window that cannot keep one still opens the address: the flood guard is lost, not the link.
        window_state<link_throttle>::keep(window, throttle);
    }
    if (!throttle->may_open(link_throttle::clock::now())) return;
    platform.post([address = std::move(address)] { open_in_browser(address); });
}

namespace {
// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    ICoreWebView2* webview = on.webview;
    backend& platform = on.platform;
    HWND window = on.window;
    auto on_new_window = make_callback<new_window_requested_callback>(
        [&platform, window](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            // Handled with no new window given: the engine opens none, window.open answers
            // a window that never loads.
            args->put_Handled(TRUE);
            BOOL clicked = FALSE;
            if (FAILED(args->get_IsUserInitiated(&clicked)) || !clicked) return S_OK;
            cotask_string uri;
            if (FAILED(args->get_Uri(uri.put())) || !uri) return S_OK;
            auto outcome = decide_outside_link(narrow(uri.get()));
            if (outcome.action == outside_link_action::open_in_browser)
                open_in_default_browser(platform, window, std::move(outcome.text));
            return S_OK;
        });
    EventRegistrationToken token{};
    webview->add_NewWindowRequested(on_new_window.get(), &token);
}
} // namespace

} // namespace shell::win32

void shell::feature::send_new_windows_to_browser(const setup& on) { win32::install(on); }
