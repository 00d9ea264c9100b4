#include "win32_single_instance.hpp"

#include "win32_text.hpp"

namespace shell::win32 {

single_instance::~single_instance() {
    if (mutex_) CloseHandle(mutex_);
}

bool single_instance::claim(const std::string& name, const wchar_t* window_class) {
    if (name.empty()) return true;
    // "Local\" keeps the name to this logon session, so other users run their own client.
    mutex_ = CreateMutexW(nullptr, FALSE, widen("Local\\" + name + ".instance").c_str());
    if (!mutex_ || GetLastError() != ERROR_ALREADY_EXISTS) return true;
    CloseHandle(mutex_);
    mutex_ = nullptr;
    // The running one may still be starting and have no window yet; it is in charge either way.
    if (HWND running = FindWindowW(window_class, nullptr)) {
        if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
        SetForegroundWindow(running);
    }
    return false;
}

} // namespace shell::win32
