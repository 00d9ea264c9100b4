#pragma once
// The support log on Windows: support.log in the client's data folder under the local
// application data folder, beside the engine's profile (EBWebView). Opened at the first
// window before any WebView2 call, so that a start that fails (no runtime, an environment
// or a web view that cannot be made) is in it, with a line naming the client's version
// and the installed runtime's. The other features write their own events to it.

#include <string>

namespace shell::win32 {

// Opens the log unless it is open, and writes the start line; a folder that cannot be
// used is said on stderr and the client goes on without a log.
void start_support_log(const std::wstring& data_folder, const std::string& client_version);

} // namespace shell::win32
