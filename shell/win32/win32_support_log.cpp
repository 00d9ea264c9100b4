#include "win32_support_log.hpp"

#include <windows.h>

#include <WebView2.h>

#include <cstdio>

#include "profile/support_log.hpp"
#include "profile/support_log_events.hpp"
#include "win32_com.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

void start_support_log(const std::wstring& data_folder, const std::string& client_version) {
    if (support_log_is_open()) return;
    if (auto opened = open_support_log(data_folder); !opened) {
        std::fprintf(stderr, "No support log: %s\n", opened.error_value().message.c_str());
        return;
    }
    // The installed runtime's version, which the loader knows before any environment;
    // none at all when the runtime is missing (the line after this one says so).
    cotask_string engine;
    const std::string engine_version =
        SUCCEEDED(GetAvailableCoreWebView2BrowserVersionString(nullptr, engine.put())) && engine && engine.get()[0]
            ? narrow(engine.get())
            : std::string("none");
    log_event(log_line::start(client_version, "WebView2 " + engine_version));
}

} // namespace shell::win32
