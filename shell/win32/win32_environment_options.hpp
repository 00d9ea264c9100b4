#pragma once
// The options the WebView2 environment is made with (ICoreWebView2EnvironmentOptions).
// The SDK's own implementation needs WRL, which MinGW-w64 lacks; this one holds the
// four properties of the first interface, which is all the loader asks of it.

#include <windows.h>

#include <WebView2.h>

#include "win32_com.hpp"

namespace shell::win32 {

// Sound starts without a click: Chromium's autoplay switch for the browser process. It
// holds for every page the window shows, the game's and any other.
inline constexpr const wchar_t* browser_arguments = L"--autoplay-policy=no-user-gesture-required";

com_ptr<ICoreWebView2EnvironmentOptions> make_environment_options();

} // namespace shell::win32
