// The event loop: a Win32 message loop on the main thread, with a message-only
// window that carries posted tasks and quit requests from other threads.

#include "win32_backend.hpp"

#include <objbase.h>

#include "shell/app.hpp"
#include "shell/fatal.hpp"
#include "loop/callback_guard.hpp"
#include "win32_com_handlers.hpp"
#include "win32_dpi.hpp"
#include "win32_fullscreen.hpp"
#include "win32_text.hpp"
#include "win32_window_class.hpp"

namespace shell {

std::unique_ptr<backend> make_platform_backend() { return std::make_unique<win32::win32_backend>(); }

} // namespace shell

namespace shell::win32 {

namespace {
constexpr UINT run_task_message = WM_APP + 1;
constexpr UINT quit_message = WM_APP + 2;
constexpr const wchar_t* message_window_class = L"QuillabrontShellMessages";

LRESULT CALLBACK message_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<win32_backend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && message == run_task_message) {
        self->run_posted_task(lparam);
        return 0;
    }
    if (message == quit_message) {
        PostQuitMessage(static_cast<int>(wparam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND create_message_window(win32_backend* self) {
    // Should it fail, so does the window, which the caller reports.
    register_window_class_once({.name = message_window_class, .procedure = message_window_proc});
    return CreateWindowExW(0, message_window_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), self);
}
} // namespace

win32_backend::~win32_backend() {
    if (message_window_) DestroyWindow(message_window_);
}

int win32_backend::run_impl(const std::function<void()>& on_started) {
    // First of all: the awareness holds only for windows made after it, COM's hidden
    // windows and a first instance's window among them.
    feature::process_options process;
    feature::install_process_features<feature::engines::win32>(process);
    // Before anything touches the data folder: a second start hands over and ends.
    if (instance_.claim(instance_name(), window_class_name) == instance_outcome::handed_over) return 0;
    // WebView2 lives in a single-threaded apartment on the thread that runs the loop.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (FAILED(com))
        throw fatal_error("error while running application: " + hresult_error("CoInitializeEx", com).debug());
    message_window_ = create_message_window(this);
    if (!message_window_) {
        CoUninitialize();
        throw fatal_error("error while running application: " +
                          hresult_error("creating the message window", HRESULT_FROM_WIN32(GetLastError())).debug());
    }
    {
        std::lock_guard lock(post_mutex_);
        accepting_tasks_ = true;
    }
    post_impl(on_started);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    ending_ = true;
    {
        std::lock_guard lock(post_mutex_);
        accepting_tasks_ = false;
    }
    // Tasks still queued are destroyed unrun, which ends their waiters.
    while (PeekMessageW(&msg, message_window_, run_task_message, run_task_message, PM_REMOVE))
        delete reinterpret_cast<std::function<void()>*>(msg.lParam);
    close_all_windows();
    environment_.reset();
    DestroyWindow(message_window_);
    message_window_ = nullptr;
    CoUninitialize();
    return exit_status_;
}

void win32_backend::quit_impl(int status) {
    exit_status_ = status;
    if (on_loop_thread())
        PostQuitMessage(status);
    else if (message_window_)
        PostMessageW(message_window_, quit_message, static_cast<WPARAM>(status), 0);
}

bool win32_backend::post_impl(std::function<void()> task) {
    // Under the lock, so that the loop's end sees every task that was accepted.
    std::lock_guard lock(post_mutex_);
    if (!accepting_tasks_) return false;
    auto* heap = new std::function<void()>(std::move(task));
    if (!PostMessageW(message_window_, run_task_message, 0, reinterpret_cast<LPARAM>(heap))) {
        delete heap;
        return false;
    }
    return true;
}

void win32_backend::run_posted_task(LPARAM task) {
    std::unique_ptr<std::function<void()>> owned(reinterpret_cast<std::function<void()>*>(task));
    run_guarded(*owned);
}

result<void> win32_backend::pump_until(const std::function<bool()>& done, std::string_view what) {
    MSG msg;
    while (!done()) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return make_error(error_code::unavailable, "the event loop ended while " + std::string(what));
        }
        if (got < 0) return hresult_error("waiting for " + std::string(what), HRESULT_FROM_WIN32(GetLastError()));
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return {};
}

window_entry* win32_backend::find(const std::string& label) {
    const auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
}

window_entry* win32_backend::find(HWND hwnd) {
    for (auto& [label, entry] : windows_)
        if (entry->hwnd == hwnd) return entry.get();
    return nullptr;
}

void win32_backend::window_destroyed(HWND hwnd) {
    bool was_shown = false;
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        if (it->second->hwnd != hwnd) continue;
        was_shown = it->second->shown;
        if (it->second->icon) DestroyIcon(it->second->icon);
        windows_.erase(it);
        break;
    }
    if (!windows_.empty()) return;
    // A start from now on runs on its own rather than handing over to a client that is ending.
    instance_.release();
    // Closing the last window ends the application normally.
    if (was_shown && !ending_) quit_impl(0);
}

void win32_backend::close_all_windows() {
    while (!windows_.empty()) {
        const std::string label = windows_.begin()->first;
        if (const HWND hwnd = windows_.begin()->second->hwnd) DestroyWindow(hwnd);
        // Destroying the window normally removes its entry; make sure, whatever happened.
        if (const auto it = windows_.find(label); it != windows_.end()) {
            if (it->second->icon) DestroyIcon(it->second->icon);
            windows_.erase(it);
        }
    }
}

result<bool> win32_backend::is_fullscreen_impl(const std::string& label) { return is_window_fullscreen(find(label)->hwnd); }

result<void> win32_backend::set_fullscreen_impl(const std::string& label, bool on) {
    auto* entry = find(label);
    return set_window_fullscreen(label, entry->hwnd, entry->webview.get(), on);
}

result<void> win32_backend::set_maximized_impl(const std::string& label, bool on) {
    set_window_maximized(find(label)->hwnd, on);
    return {};
}

void win32_backend::run_script_impl(const std::string& webview_label, const std::string& script) {
    auto* entry = find(webview_label);
    if (!entry || !entry->webview) return;
    auto done = make_callback<script_executed_callback>([](HRESULT, LPCWSTR) { return S_OK; });
    entry->webview->ExecuteScript(widen(script).c_str(), done.get());
}

} // namespace shell::win32
