#pragma once
// DPI: per-monitor awareness for the process, and logical sizes in device pixels.

#include <windows.h>

#include "shell/window.hpp"
#include "win32_features.hpp"

// feature::make_process_dpi_aware (features.hpp): makes the process per-monitor DPI aware
// (V2), once per process. Failure is not an error: the process then runs DPI-unaware and
// Windows scales it (Wine always fails).

namespace shell::win32 {

inline constexpr UINT default_dpi = USER_DEFAULT_SCREEN_DPI;  // 96, a scale of 100 %


// The DPI of the monitor the window is on, or the system DPI before it has one.
UINT window_dpi(HWND window);
double scale_factor(UINT dpi);
int to_device_pixels(double logical, UINT dpi);

// The window size, frame included, whose client area is `client` logical pixels at `dpi`.
SIZE frame_size_for_client(logical_size client, DWORD style, DWORD ex_style, UINT dpi);

} // namespace shell::win32
