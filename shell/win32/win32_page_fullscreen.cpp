#include "win32_page_fullscreen.hpp"

#include <memory>

#include "win32_com_handlers.hpp"

namespace shell::win32 {

namespace {
// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    ICoreWebView2* webview = on.webview;
    backend& platform = on.platform;
    const std::string& label = on.label;
    // Whether the window was fullscreen (by F11) when the page asked: then it stays so after.
    auto window_was_fullscreen = std::make_shared<bool>(false);
    auto on_changed = make_callback<fullscreen_element_changed_callback>(
        [&platform, label, window_was_fullscreen](ICoreWebView2* sender, IUnknown*) {
            BOOL page_fullscreen = FALSE;
            if (FAILED(sender->get_ContainsFullScreenElement(&page_fullscreen))) return S_OK;
            if (page_fullscreen) {
                const auto now = platform.is_fullscreen(label);
                *window_was_fullscreen = now && *now;
                if (!*window_was_fullscreen) (void)platform.set_fullscreen(label, true);
            } else if (!*window_was_fullscreen) {
                (void)platform.set_fullscreen(label, false);
            }
            return S_OK;
        });
    EventRegistrationToken token{};
    webview->add_ContainsFullScreenElementChanged(on_changed.get(), &token);
}
} // namespace

void leave_page_fullscreen(ICoreWebView2* webview) {
    BOOL page_fullscreen = FALSE;
    if (!webview || FAILED(webview->get_ContainsFullScreenElement(&page_fullscreen)) || !page_fullscreen) return;
    webview->ExecuteScript(L"document.exitFullscreen().catch(function () {});", nullptr);
}

} // namespace shell::win32

void shell::feature::keep_page_and_window_fullscreen_together(const setup& on) { win32::install(on); }
