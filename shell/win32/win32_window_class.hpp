#pragma once
// The window classes the backend registers for windows of its own.

#include <windows.h>

namespace shell::win32 {

struct window_class_facts {
    const wchar_t* name = nullptr;
    WNDPROC procedure = nullptr;
    HBRUSH background = nullptr;  // none: the window paints all of itself
    bool arrow_cursor = false;    // none: the window sets its cursor itself, or shows none
    UINT style = 0;
};

// Registers the class in this module once; true when it is registered, now or before.
bool register_window_class_once(const window_class_facts& facts);

} // namespace shell::win32
