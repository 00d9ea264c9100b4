#include "win32_fullscreen.hpp"

#include <memory>

#include "win32_page_fullscreen.hpp"
#include "win32_window_state.hpp"

namespace shell::win32 {

namespace {
constexpr LONG_PTR frame_styles = WS_OVERLAPPEDWINDOW;

// What leaving fullscreen puts back.
struct windowed_state {
    bool fullscreen = false;
    LONG_PTR style = 0;
    WINDOWPLACEMENT placement{};
};

// Covers the monitor `monitor`, or the one the window is on.
void cover_monitor(HWND window, HMONITOR monitor = nullptr) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor) monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (!GetMonitorInfoW(monitor, &info)) return;
    const RECT& area = info.rcMonitor;
    SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

std::shared_ptr<windowed_state> fullscreen_of(HWND window) {
    auto state = window_state<windowed_state>::of(window);
    return state && state->fullscreen ? state : nullptr;
}
} // namespace

bool is_window_fullscreen(HWND window) { return fullscreen_of(window) != nullptr; }

result<void> set_window_fullscreen(const std::string& label, HWND window, ICoreWebView2* webview, bool on) {
    if (on == is_window_fullscreen(window)) return {};
    if (on) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        if (!GetWindowPlacement(window, &placement))
            return make_error(error_code::platform, "the placement of window '" + label + "' cannot be read");
        auto state = window_state<windowed_state>::of(window);
        if (!state) {
            state = std::make_shared<windowed_state>();
            if (!window_state<windowed_state>::keep(window, state))
                return make_error(error_code::platform, "window '" + label + "' cannot keep its windowed state");
        }
        // Fullscreen covers the monitor the window is on now; a minimized one, the
        // monitor it would come back on.
        const HMONITOR monitor = IsIconic(window) ? MonitorFromRect(&placement.rcNormalPosition, MONITOR_DEFAULTTONEAREST)
                                                  : MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
        // Leaving fullscreen returns to the state a minimized window would be restored to.
        if (placement.showCmd == SW_SHOWMINIMIZED || IsIconic(window))
            placement.showCmd = (placement.flags & WPF_RESTORETOMAXIMIZED) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        state->placement = placement;
        // The window is brought to its normal state first: Windows keeps the taskbar over
        // a window that is still maximized, and would keep it maximized after fullscreen.
        if (IsIconic(window) || IsZoomed(window)) {
            WINDOWPLACEMENT normal = placement;
            normal.showCmd = SW_SHOWNORMAL;
            normal.flags &= ~static_cast<UINT>(WPF_RESTORETOMAXIMIZED);
            SetWindowPlacement(window, &normal);
        }
        state->style = GetWindowLongPtrW(window, GWL_STYLE);
        state->fullscreen = true;
        SetWindowLongPtrW(window, GWL_STYLE, state->style & ~frame_styles);
        cover_monitor(window, monitor);
    } else {
        const auto state = fullscreen_of(window);
        // The page's own fullscreen ends with the window's.
        leave_page_fullscreen(webview);
        state->fullscreen = false;
        SetWindowLongPtrW(window, GWL_STYLE, state->style);
        SetWindowPlacement(window, &state->placement);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
    return {};
}

void set_window_maximized(HWND window, bool on) {
    if (const auto state = fullscreen_of(window))
        state->placement.showCmd = on ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    else
        ShowWindow(window, on ? SW_MAXIMIZE : SW_RESTORE);
}

LONG_PTR windowed_style(HWND window) {
    const auto state = fullscreen_of(window);
    return state ? state->style : GetWindowLongPtrW(window, GWL_STYLE);
}

bool fit_fullscreen_to_monitor(HWND window) {
    if (!is_window_fullscreen(window)) return false;
    cover_monitor(window);
    return true;
}

} // namespace shell::win32
