/*
 * Asks the WebView2 loader for a runtime version and, for when there is none, puts up a task
 * dialog that points the player to the download. The dialog runs its own message loop on the
 * calling thread, so the call returns only once it is closed. A click on the link comes back
 * through the callback while that loop runs, and the dialog stays open behind the browser.
 */
#include "win32_missing_runtime.hpp"

#include <windows.h>

#include <WebView2.h>
#include <commctrl.h>

#include <string_view>

#include "win32_com.hpp"
#include "win32_outside_links.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {
constexpr const wchar_t* download_page = L"https://developer.microsoft.com/microsoft-edge/webview2/";

// The href must stay identical to download_page: the callback compares the two and ignores a click
// on any other address.
constexpr const wchar_t* dialog_text =
    L"Could not find the WebView2 Runtime.\n"
    L"\n"
    L"Please make sure it is installed, or download it from "
    L"<a href=\"https://developer.microsoft.com/microsoft-edge/webview2/\">Microsoft's WebView2 download page</a>.\n"
    L"\n"
    L"You may have it installed on another user account, but it is not available for this one.";

HRESULT CALLBACK on_dialog_event(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
    if (notification == TDN_HYPERLINK_CLICKED) {
        // Only the one link the text holds is opened, in the default browser.
        const auto* href = reinterpret_cast<const wchar_t*>(lparam);
        if (href && std::wstring_view(href) == download_page)
            open_in_browser(narrow(href));
    }
    return S_OK;
}
} // namespace

bool webview2_runtime_available() {
    cotask_string version;
    // A null folder asks for the runtime installed on the machine, not for one shipped beside the
    // program.
    const HRESULT result = GetAvailableCoreWebView2BrowserVersionString(nullptr, version.put());
    // Older loaders answer S_OK with no version when nothing is installed.
    return SUCCEEDED(result) && version && version.get()[0] != L'\0';
}

void show_missing_runtime_dialog() {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = nullptr;
    // Without the hyperlink flag the anchor would show as plain text and no click would be
    // reported.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_ENABLE_HYPERLINKS;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = L"Error";
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = dialog_text;
    config.pfCallback = on_dialog_event;
    TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

} // namespace shell::win32
