#include "win32_single_instance.hpp"

#include "win32_text.hpp"

namespace shell::win32 {

namespace {
// Long enough for a busy client, short enough that a hung one does not hold up the start.
constexpr UINT answer_timeout_ms = 2000;

// The running client's window, when it is shown and its thread answers messages.
HWND answering_window(const wchar_t* window_class) {
    const HWND running = FindWindowW(window_class, nullptr);
    // A hidden window is still being set up, and may yet fail.
    if (!running || !IsWindowVisible(running)) return nullptr;
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(running, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, answer_timeout_ms, &ignored))
        return nullptr;
    return running;
}
} // namespace

void single_instance::release() {
    if (mutex_) CloseHandle(mutex_);
    mutex_ = nullptr;
}

instance_outcome single_instance::claim(const std::string& name, const wchar_t* window_class) {
    return claim_instance(
        name,
        [&] {
            // "Local\" keeps the name to this logon session, so other users run their own client.
            mutex_ = CreateMutexW(nullptr, FALSE, widen("Local\\" + name + ".instance").c_str());
            if (!mutex_) return name_claim::unavailable;
            return GetLastError() == ERROR_ALREADY_EXISTS ? name_claim::held_by_another : name_claim::taken;
        },
        [&] {
            const HWND running = answering_window(window_class);
            if (!running) return false;  // keeps its handle: the name stays claimed while this one runs
            release();
            if (IsIconic(running)) ShowWindowAsync(running, SW_RESTORE);
            SetForegroundWindow(running);
            return true;
        });
}

} // namespace shell::win32
