#pragma once
// What happens when the WebView2 Runtime is not available to this user.

#include <string_view>

namespace shell::win32 {

// The window-creation error that follows the dialog.
inline constexpr std::string_view missing_runtime_error = "the WebView2 Runtime is not installed for this user";

// True when a WebView2 Runtime is installed where this user can use it.
bool webview2_runtime_available();

// Shows the error dialog, with no owner window, and returns when it is dismissed.
void show_missing_runtime_dialog();

} // namespace shell::win32
