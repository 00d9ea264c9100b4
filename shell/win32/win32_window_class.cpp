#include "win32_window_class.hpp"

namespace shell::win32 {

bool register_window_class_once(const window_class_facts& facts) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = facts.style;
    window_class.lpfnWndProc = facts.procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = facts.arrow_cursor ? LoadCursorW(nullptr, IDC_ARROW) : nullptr;
    window_class.hbrBackground = facts.background;
    window_class.lpszClassName = facts.name;
    return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace shell::win32
