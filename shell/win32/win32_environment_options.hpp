#pragma once
// The options the WebView2 environment is made with (ICoreWebView2EnvironmentOptions).
// The SDK's own implementation needs WRL, which MinGW-w64 lacks; this one holds the
// four properties of the first interface, which is all the loader asks of it.

#include <windows.h>

#include <WebView2.h>

#include "win32_com.hpp"

namespace shell::win32 {

// Switches for the browser process (AdditionalBrowserArguments):
// - sound starts without a click: Chromium's autoplay switch. It holds for every page the
//   window shows, the game's and any other;
// - a minimized game keeps running at its own pace, as it does on WebKitGTK: a hidden page's
//   timers are otherwise held to 1-second aligned wake-ups (Chromium's background timer
//   throttling, which --disable-background-timer-throttling turns off), and its chained
//   timers to once a minute after five minutes hidden (Chromium's intensive wake-up
//   throttling), so that a game that keeps its connection alive with a timer drops out. The
//   reference says --disable-features lists are merged with the engine's own, so this one
//   takes nothing else away.
inline constexpr const wchar_t* browser_arguments =
    L"--autoplay-policy=no-user-gesture-required --disable-background-timer-throttling "
    L"--disable-features=IntensiveWakeUpThrottling";

com_ptr<ICoreWebView2EnvironmentOptions> make_environment_options();

} // namespace shell::win32
