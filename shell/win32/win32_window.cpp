// The native top-level window: its class, its message handling and its placement.
// The class's procedure only hands each new window to a subclass procedure that
// carries the window's entry as reference data; that procedure does the work.

#include <windows.h>

#include <commctrl.h>

#include "win32_backend.hpp"
#include "win32_com_handlers.hpp"
#include "win32_dpi.hpp"
#include "win32_fullscreen.hpp"
#include "win32_icon.hpp"
#include "win32_text.hpp"
#include "win32_window_class.hpp"

namespace shell::win32 {

namespace {
constexpr UINT_PTR subclass_id = 1;

DWORD window_style(bool resizable) {
    return resizable ? WS_OVERLAPPEDWINDOW : (WS_OVERLAPPEDWINDOW & ~(WS_THICKFRAME | WS_MAXIMIZEBOX));
}

void limit_frame(const window_entry& entry, MINMAXINFO& limits) {
    if (!entry.min_inner_size) return;
    const UINT dpi = window_dpi(entry.hwnd);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(entry.hwnd, GWL_STYLE));
    const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(entry.hwnd, GWL_EXSTYLE));
    const SIZE minimum = frame_size_for_client(*entry.min_inner_size, style, ex_style, dpi);
    limits.ptMinTrackSize = POINT{minimum.cx, minimum.cy};
}

LRESULT handle_message(window_entry& entry, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

LRESULT CALLBACK window_subclass_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                      DWORD_PTR data) noexcept {
    LRESULT result = 0;
    bool handled = false;
    run_guarded([&] {
        result = handle_message(*reinterpret_cast<window_entry*>(data), hwnd, message, wparam, lparam);
        handled = true;
    });
    // After an exception the loop is ending; the system's handling finishes the message.
    return handled ? result : DefSubclassProc(hwnd, message, wparam, lparam);
}

LRESULT handle_message(window_entry& entry, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_GETMINMAXINFO:
        limit_frame(entry, *reinterpret_cast<MINMAXINFO*>(lparam));
        return 0;
    case WM_SIZE:
        entry.owner->resize_webview(entry);
        break;
    case WM_MOVE:
    case WM_MOVING:
        // Lets the web view place its pop-ups (selects, tooltips) where the window now is.
        if (entry.controller) entry.controller->NotifyParentWindowPositionChanged();
        break;
    case WM_DPICHANGED:
        // A fullscreen window covers its monitor again.
        if (!fit_fullscreen_to_monitor(hwnd)) {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_SETFOCUS:
        // Keys go to the page, whose start-up script listens for them.
        if (entry.controller) entry.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
        return 0;
    case WM_SYSCHAR:
        // Alt+Enter is the page's fullscreen key; with no menu to match it, the default
        // handling would only beep.
        if (wparam == VK_RETURN) return 0;
        break;
    case WM_DESTROY:
        if (entry.controller) entry.controller->Close();
        entry.webview.reset();
        entry.controller.reset();
        break;
    case WM_NCDESTROY: {
        RemoveWindowSubclass(hwnd, window_subclass_proc, subclass_id);
        const LRESULT result = DefSubclassProc(hwnd, message, wparam, lparam);
        // Last: this removes the entry.
        entry.owner->window_destroyed(hwnd);
        return result;
    }
    default:
        break;
    }
    return DefSubclassProc(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK window_class_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowSubclass(hwnd, window_subclass_proc, subclass_id, reinterpret_cast<DWORD_PTR>(create->lpCreateParams));
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool register_window_class() {
    // No class icon: each window gets the compiled-in icon with WM_SETICON.
    return register_window_class_once({.name = window_class_name,
                                       .procedure = window_class_proc,
                                       .background = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1),
                                       .arrow_cursor = true,
                                       .style = CS_HREDRAW | CS_VREDRAW});
}
} // namespace

result<window_entry*> win32_backend::create_native_window(const window_spec& request) {
    const auto& description = request.description;
    if (!register_window_class())
        return hresult_error("registering the window class", HRESULT_FROM_WIN32(GetLastError()));
    auto icon = icon_from_rgba(request.icon);
    if (!icon) return std::move(icon).error_value();

    auto entry = std::make_unique<window_entry>();
    entry->owner = this;
    entry->label = description.label;
    entry->icon = *icon;
    entry->inner_size = description.inner_size;
    entry->min_inner_size = description.min_inner_size;
    entry->resizable = description.resizable;
    window_entry* raw = entry.get();
    windows_.emplace(description.label, std::move(entry));

    // A first size at the system DPI; show_window corrects it for the window's monitor.
    const DWORD style = window_style(description.resizable);
    const SIZE frame = frame_size_for_client(description.inner_size, style, 0, window_dpi(nullptr));
    raw->hwnd = CreateWindowExW(0, window_class_name, widen(description.title).c_str(), style, CW_USEDEFAULT,
                                CW_USEDEFAULT, frame.cx, frame.cy, nullptr, nullptr, GetModuleHandleW(nullptr), raw);
    if (!raw->hwnd) {
        const HRESULT code = HRESULT_FROM_WIN32(GetLastError());
        if (raw->icon) DestroyIcon(raw->icon);
        windows_.erase(description.label);
        return hresult_error("creating the window '" + description.label + "'", code);
    }
    if (raw->icon) {
        SendMessageW(raw->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(raw->icon));
        SendMessageW(raw->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(raw->icon));
    }
    return raw;
}

void win32_backend::show_window(window_entry& entry, bool maximized) {
    // The restored size is the inner size at the DPI of the monitor the window is on;
    // the placement's normal rectangle is what restoring from maximized returns to.
    const UINT dpi = window_dpi(entry.hwnd);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(entry.hwnd, GWL_STYLE));
    const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(entry.hwnd, GWL_EXSTYLE));
    const SIZE frame = frame_size_for_client(entry.inner_size, style, ex_style, dpi);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(entry.hwnd, &placement);
    placement.rcNormalPosition.right = placement.rcNormalPosition.left + frame.cx;
    placement.rcNormalPosition.bottom = placement.rcNormalPosition.top + frame.cy;
    placement.showCmd = maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement.flags = 0;
    SetWindowPlacement(entry.hwnd, &placement);
    entry.shown = true;
    SetForegroundWindow(entry.hwnd);
    if (entry.controller) entry.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void win32_backend::resize_webview(window_entry& entry) {
    if (!entry.controller) return;
    RECT client{};
    GetClientRect(entry.hwnd, &client);
    entry.controller->put_Bounds(client);
}

} // namespace shell::win32
