#pragma once
// What a window shows when no web view can be made in it: the client's own message and a
// Retry button, in plain Win32 controls, since there is no web view to show a page. The
// button has the keyboard focus; the player's reload keys (the key table's F5, Ctrl+R) on
// it are Retry too.

#include <windows.h>

#include <string>

namespace shell::win32 {

class no_webview_message {
public:
    no_webview_message() = default;
    ~no_webview_message() { hide(); }
    no_webview_message(const no_webview_message&) = delete;
    no_webview_message& operator=(const no_webview_message&) = delete;

    // Puts the message and its button in `parent`'s client area.
    void show(HWND parent);
    void hide();
    bool shown() const { return button_ != nullptr; }
    // Fits the controls to the parent's client area (after WM_SIZE).
    void layout();
    // Gives the button the keyboard focus (after the parent got it).
    void focus();
    // Whether the parent's message is the button's click.
    bool is_retry(UINT message, WPARAM wparam) const;

private:
    HWND parent_ = nullptr;
    HWND text_ = nullptr;
    HWND button_ = nullptr;
};

} // namespace shell::win32
