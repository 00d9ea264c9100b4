#include "win32_single_instance.hpp"

#include "win32_text.hpp"
#include "win32_window_class.hpp"

namespace shell::win32 {

namespace {
constexpr const wchar_t* listener_class = L"QuillabrontShellInstance";
constexpr UINT come_forward_message = WM_APP + 1;
constexpr LRESULT came_forward = 1;

std::wstring listener_title(const std::string& name) { return widen(name + ".instance"); }

// The first shown window of the class on this thread, the main window.
HWND shown_window(const wchar_t* window_class) {
    struct search {
        const wchar_t* window_class;
        HWND found = nullptr;
    } s{window_class};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* wanted = reinterpret_cast<search*>(data);
            wchar_t name[64];
            if (!GetClassNameW(hwnd, name, 64) || lstrcmpW(name, wanted->window_class) != 0 || !IsWindowVisible(hwnd))
                return TRUE;
            wanted->found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

LRESULT CALLBACK listener_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    if (message != come_forward_message) return DefWindowProcW(hwnd, message, wparam, lparam);
    // A window still being set up shows itself when it is ready.
    const auto* window_class = reinterpret_cast<const wchar_t*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (const HWND running = window_class ? shown_window(window_class) : nullptr) {
        if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
        SetForegroundWindow(running);
    }
    return came_forward;
}

// Asks the holder's listener to come forward; true once it said it did. The listener may
// not exist yet (the holder took the name a moment ago), so it is looked for until the
// deadline.
bool ask_holder(const std::wstring& title) {
    const ULONGLONG deadline = GetTickCount64() + single_instance::answer_timeout_ms;
    for (;;) {
        if (const HWND listener = FindWindowExW(HWND_MESSAGE, nullptr, listener_class, title.c_str())) {
            DWORD holder = 0;
            GetWindowThreadProcessId(listener, &holder);
            // The newcomer was just started by the player and may give the foreground away.
            AllowSetForegroundWindow(holder);
            const ULONGLONG now = GetTickCount64();
            DWORD_PTR answer = 0;
            const UINT wait = static_cast<UINT>(deadline > now ? deadline - now : 1);
            return SendMessageTimeoutW(listener, come_forward_message, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, wait,
                                       &answer) &&
                   answer == static_cast<DWORD_PTR>(came_forward);
        }
        if (GetTickCount64() >= deadline) return false;
        Sleep(50);
    }
}
} // namespace

void single_instance::listen(const std::string& name, const wchar_t* window_class) {
    // Without a listener the name is still held, and newcomers run on their own.
    if (!register_window_class_once({.name = listener_class, .procedure = listener_proc})) return;
    listener_ = CreateWindowExW(0, listener_class, listener_title(name).c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), const_cast<wchar_t*>(window_class));
}

void single_instance::release() {
    if (listener_) DestroyWindow(listener_);
    listener_ = nullptr;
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
            if (GetLastError() == ERROR_ALREADY_EXISTS) return name_claim::held_by_another;
            listen(name, window_class);
            return name_claim::taken;
        },
        [&] {
            if (ask_holder(listener_title(name))) {
                release();
                return true;
            }
            // The holder did not answer: this one keeps its handle, so the name stays claimed
            // while it runs, and answers the starts that come after it.
            listen(name, window_class);
            return false;
        });
}

} // namespace shell::win32
