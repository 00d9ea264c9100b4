// Window geometry and state, and the monitors, for the built-in window queries.

#include <windows.h>

#include <shellscalingapi.h>

#include "win32_backend.hpp"
#include "win32_dpi.hpp"
#include "win32_fullscreen.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {
physical_size size_of(const RECT& r) {
    return {static_cast<std::uint32_t>(std::max<LONG>(r.right - r.left, 0)),
            static_cast<std::uint32_t>(std::max<LONG>(r.bottom - r.top, 0))};
}

monitor_facts describe(HMONITOR monitor) {
    monitor_facts m;
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return m;
    m.name = narrow(info.szDevice);
    m.position = {info.rcMonitor.left, info.rcMonitor.top};
    m.size = size_of(info.rcMonitor);
    m.work_area_position = {info.rcWork.left, info.rcWork.top};
    m.work_area_size = size_of(info.rcWork);
    UINT dpi_x = 0, dpi_y = 0;
    if (SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) && dpi_x) m.scale_factor = scale_factor(dpi_x);
    return m;
}

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    reinterpret_cast<std::vector<monitor_facts>*>(list)->push_back(describe(monitor));
    return TRUE;
}

// The apps' light/dark choice in Settings; light when it cannot be read.
std::string system_theme() {
    DWORD light = 1;
    DWORD size = sizeof light;
    RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                 L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    return light == 0 ? "dark" : "light";
}
} // namespace

result<window_facts> win32_backend::facts_impl(const std::string& label) {
    auto* entry = find(label);
    const HWND hwnd = entry->hwnd;
    window_facts facts;

    const int length = GetWindowTextLengthW(hwnd);
    std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
    title.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, title.data(), length + 1)));
    facts.title = narrow(title);

    RECT client{};
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    facts.inner_position = {origin.x, origin.y};
    facts.inner_size = size_of(client);
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    facts.outer_position = {frame.left, frame.top};
    facts.outer_size = size_of(frame);
    facts.scale_factor = scale_factor(window_dpi(hwnd));

    // In fullscreen the frame is gone for now; the window's own settings are the windowed ones.
    const LONG_PTR style = windowed_style(hwnd);
    facts.fullscreen = is_window_fullscreen(hwnd);
    facts.maximized = IsZoomed(hwnd) != FALSE;
    facts.minimized = IsIconic(hwnd) != FALSE;
    facts.focused = GetForegroundWindow() == hwnd;
    facts.decorated = (style & WS_CAPTION) != 0;
    facts.resizable = entry->resizable;
    facts.visible = IsWindowVisible(hwnd) != FALSE;
    facts.always_on_top = (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    facts.closable = true;
    facts.minimizable = (style & WS_MINIMIZEBOX) != 0;
    facts.maximizable = (style & WS_MAXIMIZEBOX) != 0;
    facts.enabled = IsWindowEnabled(hwnd) != FALSE;
    facts.theme = system_theme();
    facts.current_monitor = describe(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
    POINT cursor{};
    if (GetCursorPos(&cursor)) facts.cursor_position = physical_position{cursor.x, cursor.y};
    return facts;
}

std::vector<monitor_facts> win32_backend::monitors_impl() {
    std::vector<monitor_facts> monitors;
    EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

} // namespace shell::win32
