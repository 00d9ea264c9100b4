#pragma once
// The options the WebView2 environment is made with (ICoreWebView2EnvironmentOptions).
// The SDK's own implementation needs WRL, which MinGW-w64 lacks; this one holds the
// four properties of the first interface, which is all the loader asks of it. Its browser
// arguments are the engine features' switches (feature::engine_options): sound from the
// start, a hidden game's timers at their pace.

#include <windows.h>

#include <WebView2.h>

#include <string_view>

#include "win32_com.hpp"
#include "win32_features.hpp"

namespace shell::win32 {

// The options with `options`' browser arguments.
com_ptr<ICoreWebView2EnvironmentOptions> make_environment_options(const feature::engine_options& options);

// Adds a switch for the browser process after the ones already there.
void add_browser_argument(feature::engine_options& options, std::wstring_view argument);

} // namespace shell::win32
