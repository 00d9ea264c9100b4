// Fullscreen: the window loses its frame and covers the monitor it is on; leaving
// fullscreen puts back the frame and the windowed placement, maximized or not.

#include "win32_backend.hpp"
#include "win32_page_fullscreen.hpp"

namespace shell::win32 {

namespace {
constexpr LONG_PTR frame_styles = WS_OVERLAPPEDWINDOW;
}

void win32_backend::cover_monitor(window_entry& entry, HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor) monitor = MonitorFromWindow(entry.hwnd, MONITOR_DEFAULTTONEAREST);
    if (!GetMonitorInfoW(monitor, &info)) return;
    const RECT& area = info.rcMonitor;
    SetWindowPos(entry.hwnd, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

result<bool> win32_backend::is_fullscreen_impl(const std::string& label) {
    auto* entry = find(label);
    return entry->fullscreen;
}

result<void> win32_backend::set_fullscreen_impl(const std::string& label, bool on) {
    auto* entry = find(label);
    if (on == entry->fullscreen) return {};
    if (on) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        if (!GetWindowPlacement(entry->hwnd, &placement))
            return make_error(error_code::platform, "the placement of window '" + label + "' cannot be read");
        // Fullscreen covers the monitor the window is on now; a minimized one, the
        // monitor it would come back on.
        const HMONITOR monitor = IsIconic(entry->hwnd)
                                     ? MonitorFromRect(&placement.rcNormalPosition, MONITOR_DEFAULTTONEAREST)
                                     : MonitorFromWindow(entry->hwnd, MONITOR_DEFAULTTONEAREST);
        // Leaving fullscreen returns to the state a minimized window would be restored to.
        if (placement.showCmd == SW_SHOWMINIMIZED || IsIconic(entry->hwnd))
            placement.showCmd = (placement.flags & WPF_RESTORETOMAXIMIZED) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        entry->windowed_placement = placement;
        // The window is brought to its normal state first: Windows keeps the taskbar over
        // a window that is still maximized, and would keep it maximized after fullscreen.
        if (IsIconic(entry->hwnd) || IsZoomed(entry->hwnd)) {
            WINDOWPLACEMENT normal = placement;
            normal.showCmd = SW_SHOWNORMAL;
            normal.flags &= ~static_cast<UINT>(WPF_RESTORETOMAXIMIZED);
            SetWindowPlacement(entry->hwnd, &normal);
        }
        entry->windowed_style = GetWindowLongPtrW(entry->hwnd, GWL_STYLE);
        entry->fullscreen = true;
        SetWindowLongPtrW(entry->hwnd, GWL_STYLE, entry->windowed_style & ~frame_styles);
        cover_monitor(*entry, monitor);
    } else {
        // The page's own fullscreen ends with the window's.
        leave_page_fullscreen(entry->webview.get());
        entry->fullscreen = false;
        SetWindowLongPtrW(entry->hwnd, GWL_STYLE, entry->windowed_style);
        SetWindowPlacement(entry->hwnd, &entry->windowed_placement);
        SetWindowPos(entry->hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
    return {};
}

} // namespace shell::win32
