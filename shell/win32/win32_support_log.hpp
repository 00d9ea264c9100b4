#pragma once
// The support log on Windows: support.log in the client's data folder under the local
// application data folder, beside the engine's profile (EBWebView), opened with the first
// environment with a line naming the client's and the engine's versions. The other
// features write their own events to it.

#include <windows.h>

#include <WebView2.h>

#include <string>

namespace shell::win32 {

// Opens the log once per process and writes the start line; a folder that cannot be used
// is said on stderr and the client goes on without a log.
void start_support_log(const std::wstring& data_folder, const std::string& client_version,
                       ICoreWebView2Environment* environment);

} // namespace shell::win32
