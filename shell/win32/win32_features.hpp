#pragma once
// The records of features.hpp in WebView2's types.

#include <windows.h>

#include <WebView2.h>

#include <functional>
#include <string>
#include <vector>

#include "features.hpp"
#include "loop/backend.hpp"
#include "profile/profile_folder.hpp"
#include "shell/url.hpp"

namespace shell::win32 {
// Builds a new web view in the window, showing `address`, in a new environment when the
// old one died with its browser process. Done at once when the window was closed meanwhile.
using webview_rebuild = std::function<result<void>(const std::string& address, bool environment_died)>;
} // namespace shell::win32

namespace shell::feature {

// Nothing is handed to the process's set-up on Windows.
struct process_options {};

struct engine_options {
    // Switches for the environment's browser process (AdditionalBrowserArguments), each
    // feature's after the last.
    std::wstring browser_arguments;
};

struct setup {
    std::string label;
    HWND window = nullptr;
    ICoreWebView2* webview = nullptr;
    // The web view's host: its place in the window, focus, visibility, zoom and keys.
    ICoreWebView2Controller* controller = nullptr;
    backend& platform;
    url game_site;
    native_path data_folder;
    // The bridge's way into the core for this web view (backend::page_calls_of).
    page_call_route page_calls;
    // A window's web view is rebuilt after its engine's process failed; each new one gets
    // the features again.
    win32::webview_rebuild rebuild;
    // Document scripts (AddScriptToExecuteOnDocumentCreated, every frame) that the
    // features add; the set-up puts them in place after the window's own and waits for
    // them before the first navigation.
    std::vector<std::wstring>* document_scripts = nullptr;
    // The environment the web view came from: crash recovery hears from it when its
    // browser process has let go of the profile (BrowserProcessExited).
    ICoreWebView2Environment* environment = nullptr;
};

} // namespace shell::feature
