#include "win32_support_log.hpp"

#include <cstdio>

#include "profile/support_log.hpp"
#include "profile/support_log_events.hpp"
#include "win32_com.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

void start_support_log(const std::wstring& data_folder, const std::string& client_version,
                       ICoreWebView2Environment* environment) {
    static bool started = false;
    if (started) return;
    started = true;
    if (auto opened = open_support_log(data_folder); !opened) {
        std::fprintf(stderr, "No support log: %s\n", opened.error_value().message.c_str());
        return;
    }
    cotask_string engine;
    const std::string engine_version =
        environment && SUCCEEDED(environment->get_BrowserVersionString(engine.put())) && engine
            ? narrow(engine.get())
            : std::string("unknown");
    log_event(log_line::start(client_version, "WebView2 " + engine_version));
}

} // namespace shell::win32
