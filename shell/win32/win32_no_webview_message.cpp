#include "win32_no_webview_message.hpp"

#include <commctrl.h>

#include "loop/callback_guard.hpp"
#include "page_policy/rebuild_attempts.hpp"
#include "win32_player_keys.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {
constexpr int retry_id = 0x5152;
constexpr UINT_PTR key_subclass_id = 1;

// The player's reload keys (the key table's) press the button.
LRESULT CALLBACK button_keys(HWND button, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                             DWORD_PTR) noexcept {
    if (message == WM_KEYDOWN) {
        key_action action = key_action::page;
        run_guarded([&] { action = key_action_now(static_cast<UINT>(wparam)); });
        if (action == key_action::reload || action == key_action::reload_without_cache) {
            PostMessageW(button, BM_CLICK, 0, 0);
            return 0;
        }
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(button, button_keys, key_subclass_id);
    return DefSubclassProc(button, message, wparam, lparam);
}
} // namespace

void no_webview_message::show(HWND parent) {
    if (shown()) return;
    parent_ = parent;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    text_ = CreateWindowExW(0, L"STATIC", widen(no_web_view_text).c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 0,
                            0, 0, parent, nullptr, instance, nullptr);
    button_ = CreateWindowExW(0, L"BUTTON", widen(retry_button_text).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(retry_id)), instance, nullptr);
    const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
    for (const HWND control : {text_, button_})
        if (control) SendMessageW(control, WM_SETFONT, font, TRUE);
    if (button_) SetWindowSubclass(button_, button_keys, key_subclass_id, 0);
    layout();
    focus();
}

void no_webview_message::hide() {
    for (HWND* control : {&text_, &button_}) {
        if (*control && IsWindow(*control)) DestroyWindow(*control);
        *control = nullptr;
    }
}

void no_webview_message::layout() {
    if (!shown()) return;
    RECT client{};
    GetClientRect(parent_, &client);
    const int width = client.right - client.left;
    const int middle = (client.bottom - client.top) / 2;
    const int text_width = width > 80 ? width - 80 : width;
    MoveWindow(text_, (width - text_width) / 2, middle - 70, text_width, 48, TRUE);
    MoveWindow(button_, (width - 120) / 2, middle, 120, 32, TRUE);
}

void no_webview_message::focus() {
    if (button_) SetFocus(button_);
}

bool no_webview_message::is_retry(UINT message, WPARAM wparam) const {
    return shown() && message == WM_COMMAND && LOWORD(wparam) == retry_id && HIWORD(wparam) == BN_CLICKED;
}

} // namespace shell::win32
