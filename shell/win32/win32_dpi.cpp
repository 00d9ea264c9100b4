#include "win32_dpi.hpp"

#include <cmath>
#include <mutex>

namespace shell::win32 {

UINT window_dpi(HWND window) {
    UINT dpi = window ? GetDpiForWindow(window) : 0;
    if (dpi == 0) dpi = GetDpiForSystem();
    return dpi == 0 ? default_dpi : dpi;
}

double scale_factor(UINT dpi) { return static_cast<double>(dpi) / default_dpi; }

int to_device_pixels(double logical, UINT dpi) { return static_cast<int>(std::lround(logical * scale_factor(dpi))); }

SIZE frame_size_for_client(logical_size client, DWORD style, DWORD ex_style, UINT dpi) {
    RECT rect{0, 0, to_device_pixels(client.width, dpi), to_device_pixels(client.height, dpi)};
    // The frame's width depends on the DPI too, which only the ...ForDpi variant knows.
    AdjustWindowRectExForDpi(&rect, style, FALSE, ex_style, dpi);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace shell::win32

// Once per process: the awareness cannot be changed once set.
void shell::feature::make_process_dpi_aware(process_options&) {
    static std::once_flag once;
    std::call_once(once, [] { SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2); });
}
