#include "win32_download_notice.hpp"

#include <shellapi.h>

#include "win32_com_handlers.hpp"
#include "win32_dpi.hpp"
#include "win32_text.hpp"
#include "win32_window_class.hpp"

namespace shell::win32 {

namespace {
constexpr const wchar_t* notice_class = L"QuillabrontDownloadNotice";
constexpr const wchar_t* saved_path_property = L"QuillabrontSavedPath";
constexpr UINT_PTR hide_timer = 1;
constexpr UINT shown_for_ms = download_notice_seconds * 1000;
constexpr int show_button_id = 1;

LRESULT CALLBACK notice_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wparam) == show_button_id) {
            run_guarded([&] {
                if (const auto* path = static_cast<const std::wstring*>(GetPropW(hwnd, saved_path_property))) {
                    const std::wstring select = L"/select,\"" + *path + L"\"";
                    ShellExecuteW(nullptr, L"open", L"explorer.exe", select.c_str(), nullptr, SW_SHOWNORMAL);
                }
            });
            return 0;
        }
        break;
    case WM_TIMER:
        if (wparam == hide_timer) DestroyWindow(hwnd);
        return 0;
    case WM_NCDESTROY:
        delete static_cast<std::wstring*>(RemovePropW(hwnd, saved_path_property));
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}
} // namespace

void show_download_notice(HWND window, const download_notice& notice_words, const std::wstring& saved_path) {
    if (!IsWindow(window)) return;
    if (!register_window_class_once({.name = notice_class,
                                     .procedure = notice_proc,
                                     .background = reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1),
                                     .arrow_cursor = true}))
        return;
    if (const HWND older = FindWindowExW(window, nullptr, notice_class, nullptr)) DestroyWindow(older);

    const UINT dpi = window_dpi(window);
    const int height = to_device_pixels(36, dpi);
    const int button_width = to_device_pixels(140, dpi);
    const int margin = to_device_pixels(6, dpi);
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right - client.left;
    const HWND notice = CreateWindowExW(0, notice_class, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, client.bottom - height,
                                        width, height, window, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!notice) return;
    const bool saved = notice_words.offers_folder && !saved_path.empty();
    const std::wstring text = widen(notice_words.text);
    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const HWND label = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE,
                                       margin, 0, width - button_width - 3 * margin, height, notice, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (saved) {
        SetPropW(notice, saved_path_property, new std::wstring(saved_path));
        const HWND button = CreateWindowExW(0, L"BUTTON", widen(open_folder_label).c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                            width - button_width - margin, margin, button_width, height - 2 * margin,
                                            notice, reinterpret_cast<HMENU>(static_cast<INT_PTR>(show_button_id)),
                                            GetModuleHandleW(nullptr), nullptr);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    // Above the web view's own window, without taking the focus from it.
    SetWindowPos(notice, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetTimer(notice, hide_timer, shown_for_ms, nullptr);
}

} // namespace shell::win32
