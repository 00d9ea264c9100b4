// Reads and changes another process's windows, as the desktop and the player would, for
// the Wine driver. One JSON request a line on stdin, one JSON answer a line on stdout:
//   {"op": "windows"}                                 visible top-level windows
//   {"op": "state", "hwnd": N}                        placement, styles, sizes, web view
//   {"op": "show", "hwnd": N, "how": "restore" | "maximize" | "minimize"}
//   {"op": "resize", "hwnd": N, "width": W, "height": H}
//   {"op": "foreground", "hwnd": N}
//   {"op": "close", "hwnd": N}                        posts WM_CLOSE
//   {"op": "keys", "keys": "F11" | "Alt+Enter"}       pressed on the keyboard, for the foreground window
//   {"op": "send", "hwnd": N, "command": {...}}       a scripted command for the stand-in web view
// Every answer has "ok"; a failed request says why in "error". (Icons are read inside the
// client by the stand-in: Wine answers WM_GETICON from another process with no icon.)

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "win32_text.hpp"

namespace {
using nlohmann::json;
using shell::win32::narrow;

constexpr const wchar_t* view_class = L"QuillabrontStandInWebView";
constexpr UINT answer_within_ms = 2000;

json rect_json(const RECT& r) { return json::array({r.left, r.top, r.right, r.bottom}); }

std::string class_of(HWND hwnd) {
    wchar_t name[256] = L"";
    GetClassNameW(hwnd, name, 256);
    return narrow(name);
}

std::string title_of(HWND hwnd) {
    wchar_t title[512] = L"";
    InternalGetWindowText(hwnd, title, 512);
    return narrow(title);
}

HWND find_view(HWND hwnd) { return FindWindowExW(hwnd, nullptr, view_class, nullptr); }

json state(HWND hwnd) {
    json s;
    s["class"] = class_of(hwnd);
    s["title"] = title_of(hwnd);
    s["style"] = static_cast<unsigned long>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    s["ex_style"] = static_cast<unsigned long>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    s["visible"] = IsWindowVisible(hwnd) != FALSE;
    s["maximized"] = IsZoomed(hwnd) != FALSE;
    s["minimized"] = IsIconic(hwnd) != FALSE;
    s["foreground"] = GetForegroundWindow() == hwnd;
    RECT window{}, client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    s["window_rect"] = rect_json(window);
    s["client_size"] = json::array({client.right, client.bottom});
    s["client_origin"] = json::array({origin.x, origin.y});
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (GetWindowPlacement(hwnd, &placement))
        s["placement"] = {{"show", placement.showCmd}, {"flags", placement.flags},
                          {"normal", rect_json(placement.rcNormalPosition)}};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
        s["monitor"] = rect_json(monitor.rcMonitor);
        s["work_area"] = rect_json(monitor.rcWork);
    }
    // The system carries this message's structure across processes.
    MINMAXINFO limits{};
    DWORD_PTR answered = 0;
    if (SendMessageTimeoutW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits), SMTO_ABORTIFHUNG,
                            answer_within_ms, &answered))
        s["min_track"] = json::array({limits.ptMinTrackSize.x, limits.ptMinTrackSize.y});
    if (const HWND view = find_view(hwnd)) {
        RECT bounds{};
        GetWindowRect(view, &bounds);
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&bounds), 2);
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        GetGUIThreadInfo(GetWindowThreadProcessId(hwnd, nullptr), &thread);
        s["view"] = {{"rect", rect_json(bounds)}, {"visible", IsWindowVisible(view) != FALSE},
                     {"focused", thread.hwndFocus == view}};
    } else {
        s["view"] = nullptr;
    }
    return s;
}

BOOL CALLBACK collect(HWND hwnd, LPARAM list) {
    if (!IsWindowVisible(hwnd)) return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    reinterpret_cast<json*>(list)->push_back({{"hwnd", reinterpret_cast<std::uintptr_t>(hwnd)},
                                              {"class", class_of(hwnd)},
                                              {"title", title_of(hwnd)},
                                              {"pid", pid}});
    return TRUE;
}

INPUT key(WORD code, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

// Presses the keys as the keyboard would: into the input of the foreground window.
bool press(const std::string& keys) {
    if (keys == "F11") {
        INPUT inputs[] = {key(VK_F11, false), key(VK_F11, true)};
        return SendInput(2, inputs, sizeof(INPUT)) == 2;
    }
    if (keys == "Alt+Enter") {
        INPUT inputs[] = {key(VK_MENU, false), key(VK_RETURN, false), key(VK_RETURN, true), key(VK_MENU, true)};
        return SendInput(4, inputs, sizeof(INPUT)) == 4;
    }
    return false;
}

json handle(const json& request) {
    const std::string op = request.value("op", "");
    if (op == "windows") {
        json list = json::array();
        EnumWindows(collect, reinterpret_cast<LPARAM>(&list));
        return {{"ok", true}, {"windows", list}};
    }
    if (op == "keys") return {{"ok", press(request.value("keys", ""))}};
    const HWND hwnd = reinterpret_cast<HWND>(request.value("hwnd", std::uintptr_t{0}));
    if (!IsWindow(hwnd)) return {{"ok", false}, {"error", "no such window"}};
    if (op == "state") return {{"ok", true}, {"state", state(hwnd)}};
    if (op == "show") {
        const std::string how = request.value("how", "");
        const int command = how == "restore" ? SW_RESTORE : how == "maximize" ? SW_MAXIMIZE : how == "minimize" ? SW_MINIMIZE : -1;
        if (command < 0) return {{"ok", false}, {"error", "show how?"}};
        ShowWindow(hwnd, command);
        return {{"ok", true}};
    }
    if (op == "resize") {
        const BOOL done = SetWindowPos(hwnd, nullptr, 0, 0, request.value("width", 0), request.value("height", 0),
                                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return {{"ok", done != FALSE}};
    }
    if (op == "foreground") return {{"ok", SetForegroundWindow(hwnd) != FALSE}};
    if (op == "close") return {{"ok", PostMessageW(hwnd, WM_CLOSE, 0, 0) != FALSE}};
    if (op == "send") {
        const HWND view = find_view(hwnd);
        if (!view) return {{"ok", false}, {"error", "the window holds no stand-in web view"}};
        const std::string text = request.value("command", json::object()).dump();
        COPYDATASTRUCT data{0, static_cast<DWORD>(text.size()), const_cast<char*>(text.data())};
        DWORD_PTR accepted = 0;
        if (!SendMessageTimeoutW(view, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                                 answer_within_ms, &accepted))
            return {{"ok", false}, {"error", "the web view did not answer"}};
        return {{"ok", accepted != 0}};
    }
    return {{"ok", false}, {"error", "unknown op"}};
}
} // namespace

int main() {
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const json request = json::parse(line, nullptr, false);
        const json answer = request.is_object() ? handle(request) : json{{"ok", false}, {"error", "not a JSON object"}};
        const std::string text = answer.dump() + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
