#include "win32_minimized_webview.hpp"

#include "win32_com.hpp"
#include "win32_window_state.hpp"

namespace shell::win32 {

namespace {
// The window's current web view and whether it was hidden for a minimized window.
struct minimized_page {
    com_ptr<ICoreWebView2Controller> controller;
    bool hidden = false;

    void show(bool visible) {
        hidden = !visible;
        controller->put_IsVisible(visible ? TRUE : FALSE);
    }

    // After the window's own handling of the message, which places the web view first.
    void after_message(UINT message, WPARAM wparam) {
        if (message != WM_SIZE || !controller) return;
        const bool minimized = wparam == SIZE_MINIMIZED;
        if (minimized != hidden) show(!minimized);
    }
};

// The install call, in this namespace, where the feature's own names are found first.
void install(const feature::setup& on) {
    HWND window = on.window;
    ICoreWebView2Controller* controller = on.controller;
    auto page = window_state<minimized_page>::of(window);
    if (!page) {
        page = std::make_shared<minimized_page>();
        if (!window_state<minimized_page>::keep(window, page)) return;
    }
    page->controller = com_ptr<ICoreWebView2Controller>(controller);
    page->hidden = false;
    if (IsIconic(window)) page->show(false);
}
} // namespace

} // namespace shell::win32

void shell::feature::hide_webview_while_minimized(const setup& on) { win32::install(on); }
