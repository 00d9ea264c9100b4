#pragma once
// Win32 + WebView2 backend.

#include <windows.h>

#include <WebView2.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loop/backend.hpp"
#include "win32_com.hpp"
#include "win32_single_instance.hpp"

namespace shell::win32 {

class win32_backend;

// The class of the shell's top-level windows (no class icon; each window sets its own).
inline constexpr const wchar_t* window_class_name = L"QuillabrontShellWindow";

struct window_entry {
    win32_backend* owner = nullptr;
    std::string label;
    HWND hwnd = nullptr;
    HICON icon = nullptr;
    logical_size inner_size;
    std::optional<logical_size> min_inner_size;
    bool resizable = true;
    bool shown = false;  // set-up finished; until then closing it does not end the loop
    com_ptr<ICoreWebView2Controller> controller;
    com_ptr<ICoreWebView2> webview;
};

class win32_backend final : public shell::backend {
public:
    win32_backend() = default;
    ~win32_backend() override;
    win32_backend(const win32_backend&) = delete;
    win32_backend& operator=(const win32_backend&) = delete;

    window_entry* find(const std::string& label);
    window_entry* find(HWND hwnd);

    // Called from the windows' message handling.
    void window_destroyed(HWND hwnd);
    void resize_webview(window_entry& entry);
    // The message-only window's tasks and quit requests.
    void run_posted_task(LPARAM task);

protected:
    int run_impl(const std::function<void()>& on_started) override;
    void quit_impl(int status) override;
    bool post_impl(std::function<void()> task) override;
    result<void> create_window_impl(const window_spec& request) override;
    result<bool> is_fullscreen_impl(const std::string& label) override;
    result<void> set_fullscreen_impl(const std::string& label, bool on) override;
    result<void> set_maximized_impl(const std::string& label, bool on) override;
    result<window_facts> facts_impl(const std::string& label) override;
    std::vector<monitor_facts> monitors_impl() override;
    void run_script_impl(const std::string& webview_label, const std::string& script) override;
    bool has_window_impl(const std::string& label) override { return find(label) != nullptr; }

private:
    single_instance instance_;
    // Window and web view creation (win32_window.cpp, win32_webview.cpp).
    result<window_entry*> create_native_window(const window_spec& request);
    void show_window(window_entry& entry, bool maximized);
    result<void> ensure_environment(const std::string& identifier);
    // A web view in the window `request` made, showing `address`, with its features: the
    // window's first, and each one built after its engine's process failed.
    result<void> attach_webview(const window_spec& request, const std::string& address);

    // Dispatches messages until `done` says so. Asynchronous WebView2 set-up completes
    // through messages, and window creation must answer synchronously. Fails when the
    // loop is asked to end meanwhile; the quit request is kept for the outer loop.
    result<void> pump_until(const std::function<bool()>& done, std::string_view what);
    void close_all_windows();

    HWND message_window_ = nullptr;
    std::mutex post_mutex_;
    bool accepting_tasks_ = false;
    std::atomic<int> exit_status_{0};
    bool ending_ = false;
    com_ptr<ICoreWebView2Environment> environment_;
    std::map<std::string, std::unique_ptr<window_entry>> windows_;
};

} // namespace shell::win32
