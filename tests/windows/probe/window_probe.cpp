// Reads and changes another process's windows, as the desktop and the player would, for
// the Wine driver. One JSON request a line on stdin, one JSON answer a line on stdout:
//   {"op": "windows"}                                 visible top-level windows, with their owners
//   {"op": "state", "hwnd": N}                        placement, styles, sizes, web view
//   {"op": "show", "hwnd": N, "how": "restore" | "maximize" | "minimize"}
//   {"op": "resize", "hwnd": N, "width": W, "height": H}
//   {"op": "foreground", "hwnd": N}
//   {"op": "close", "hwnd": N}                        posts WM_CLOSE
//   {"op": "keys", "keys": "F11" | "Alt+Enter" | "Ctrl+Shift+I" | ...}
//                                                     pressed on the keyboard, for the foreground window
//   {"op": "side_button", "hwnd": N, "button": 1 | 2} the mouse's back (1) or forward (2) button,
//                                                     clicked over the middle of the window
//   {"op": "wheel", "hwnd": N, "steps": 1 | -1, "ctrl": true}
//                                                     one notch of the mouse wheel up (1) or down (-1)
//                                                     over the middle of the window, Ctrl held if asked
//   {"op": "send", "hwnd": N, "command": {...}}       a scripted command for the stand-in web view
//   {"op": "texts", "hwnd": N}                        the texts and places of a window's controls (a dialog's)
//   {"op": "click", "hwnd": N, "text": "Allow"}       clicks the button of that text in the window
// Every answer has "ok"; a failed request says why in "error". (Icons are read inside the
// client by the stand-in: Wine answers WM_GETICON from another process with no icon.)

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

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
                                              {"pid", pid},
                                              {"owner", reinterpret_cast<std::uintptr_t>(GetWindow(hwnd, GW_OWNER))}});
    return TRUE;
}

BOOL CALLBACK collect_control(HWND hwnd, LPARAM list) {
    RECT box{};
    GetWindowRect(hwnd, &box);
    reinterpret_cast<json*>(list)->push_back({{"class", class_of(hwnd)}, {"text", title_of(hwnd)},
                                              {"visible", IsWindowVisible(hwnd) != FALSE},
                                              {"left", box.left}, {"top", box.top}});
    return TRUE;
}

struct button_search {
    std::string text;
    HWND found = nullptr;
};

BOOL CALLBACK find_button(HWND hwnd, LPARAM search) {
    auto* wanted = reinterpret_cast<button_search*>(search);
    std::string text = title_of(hwnd);
    std::erase(text, '&');  // an access key's mark
    if (class_of(hwnd) == "Button" && text == wanted->text && IsWindowVisible(hwnd)) {
        wanted->found = hwnd;
        return FALSE;
    }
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

// The virtual key for one part of a combination such as "Ctrl+Shift+I"; 0 when unknown.
WORD key_code(const std::string& name) {
    static const std::pair<const char*, WORD> named[] = {
        {"Ctrl", VK_CONTROL}, {"Alt", VK_MENU},       {"Shift", VK_SHIFT},      {"Enter", VK_RETURN},
        {"Left", VK_LEFT},    {"Right", VK_RIGHT},    {"Backspace", VK_BACK},   {"Plus", VK_OEM_PLUS},
        {"Minus", VK_OEM_MINUS}, {"Escape", VK_ESCAPE}, {"BrowserBack", VK_BROWSER_BACK},
        {"BrowserForward", VK_BROWSER_FORWARD}, {"Win", VK_LWIN},
        // The US layout's "=" key is the one that reads "+" with Shift.
        {"Equal", VK_OEM_PLUS}, {"KeypadPlus", VK_ADD}, {"KeypadMinus", VK_SUBTRACT}};
    for (const auto& [text, code] : named)
        if (name == text) return code;
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return static_cast<WORD>(name[0]);
    if (name.size() >= 2 && name[0] == 'F') {
        const int number = std::atoi(name.c_str() + 1);
        if (number >= 1 && number <= 24) return static_cast<WORD>(VK_F1 + number - 1);
    }
    return 0;
}

// Presses the keys as the keyboard would: into the input of the foreground window. The
// parts go down in order and come up in reverse.
bool press(const std::string& keys) {
    std::vector<WORD> codes;
    std::size_t start = 0;
    while (start <= keys.size()) {
        const std::size_t plus = keys.find('+', start + 1);  // "Ctrl++" is not used; "Plus" is
        const std::string part = keys.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        const WORD code = key_code(part);
        if (!code) return false;
        codes.push_back(code);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    std::vector<INPUT> inputs;
    for (const WORD code : codes) inputs.push_back(key(code, false));
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) inputs.push_back(key(*it, true));
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

// Clicks a side button of the mouse over the middle of the window, as the mouse would.
bool side_button(HWND hwnd, int button) {
    RECT area{};
    if (!GetWindowRect(hwnd, &area) || (button != 1 && button != 2)) return false;
    SetCursorPos((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    INPUT inputs[2]{};
    for (int i = 0; i < 2; ++i) {
        inputs[i].type = INPUT_MOUSE;
        inputs[i].mi.mouseData = button == 1 ? XBUTTON1 : XBUTTON2;
        inputs[i].mi.dwFlags = i == 0 ? MOUSEEVENTF_XDOWN : MOUSEEVENTF_XUP;
    }
    return SendInput(2, inputs, sizeof(INPUT)) == 2;
}

// Turns the mouse wheel by notches over the middle of the window, as the mouse would; the
// wheel's message goes to the window with the focus, with Ctrl's state in it.
bool wheel(HWND hwnd, int steps, bool ctrl) {
    RECT area{};
    if (!GetWindowRect(hwnd, &area) || (steps != 1 && steps != -1)) return false;
    SetCursorPos((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    std::vector<INPUT> inputs;
    if (ctrl) inputs.push_back(key(VK_CONTROL, false));
    INPUT turn{};
    turn.type = INPUT_MOUSE;
    turn.mi.mouseData = static_cast<DWORD>(steps * WHEEL_DELTA);
    turn.mi.dwFlags = MOUSEEVENTF_WHEEL;
    inputs.push_back(turn);
    if (ctrl) inputs.push_back(key(VK_CONTROL, true));
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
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
    if (op == "side_button") return {{"ok", side_button(hwnd, request.value("button", 0))}};
    if (op == "wheel") return {{"ok", wheel(hwnd, request.value("steps", 0), request.value("ctrl", false))}};
    if (op == "foreground") return {{"ok", SetForegroundWindow(hwnd) != FALSE}};
    if (op == "close") return {{"ok", PostMessageW(hwnd, WM_CLOSE, 0, 0) != FALSE}};
    if (op == "texts") {
        json list = json::array();
        EnumChildWindows(hwnd, collect_control, reinterpret_cast<LPARAM>(&list));
        return {{"ok", true}, {"title", title_of(hwnd)}, {"controls", list}};
    }
    if (op == "click") {
        button_search search{request.value("text", "")};
        EnumChildWindows(hwnd, find_button, reinterpret_cast<LPARAM>(&search));
        if (!search.found) return {{"ok", false}, {"error", "no such button"}};
        // Posted: the dialog's owner answers in its own time.
        return {{"ok", PostMessageW(search.found, BM_CLICK, 0, 0) != FALSE}};
    }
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
