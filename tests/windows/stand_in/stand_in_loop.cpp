#include "stand_in_loop.hpp"

#include <windows.h>

#include <map>
#include <memory>

#include "stand_in_log.hpp"

namespace stand_in {

namespace {
constexpr UINT run_task = WM_APP + 7;

LRESULT CALLBACK task_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == run_task) {
        std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
        (*task)();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND task_window() {
    static const HWND window = [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = task_window_proc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"QuillabrontStandInTasks";
        RegisterClassExW(&window_class);
        return CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }();
    return window;
}

// Thread timers carry no data; each finds its task by id.
std::map<UINT_PTR, std::function<void()>>& waiting() {
    static std::map<UINT_PTR, std::function<void()>> tasks;
    return tasks;
}

void CALLBACK run_waiting(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    const auto found = waiting().find(id);
    if (found == waiting().end()) return;
    auto task = std::move(found->second);
    waiting().erase(found);
    task();
}
} // namespace

void post(std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    if (!PostMessageW(task_window(), run_task, 0, reinterpret_cast<LPARAM>(heap))) delete heap;
}

void post_after(unsigned ms, std::function<void()> task) {
    if (const UINT_PTR id = SetTimer(nullptr, 0, ms, run_waiting)) waiting()[id] = std::move(task);
}

namespace {
DWORD ui_thread = 0;
} // namespace

void note_ui_thread() {
    if (!ui_thread) ui_thread = GetCurrentThreadId();
}

bool refused_off_the_ui_thread(const char* call) {
    if (!ui_thread || GetCurrentThreadId() == ui_thread) return false;
    log("wrong thread", {{"call", call}, {"thread", GetCurrentThreadId()}});
    return true;
}

namespace {
unsigned input_synchronous_depth = 0;
} // namespace

input_synchronous_call::input_synchronous_call() { ++input_synchronous_depth; }
input_synchronous_call::~input_synchronous_call() { --input_synchronous_depth; }

bool refused_in_an_input_synchronous_call(const char* call) {
    if (input_synchronous_depth == 0) return false;
    log("input-synchronous call", {{"call", call}});
    return true;
}

} // namespace stand_in
