#include "stand_in_switches.hpp"

#include <windows.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace stand_in {

namespace {
std::string variable(const char* name) {
    char value[256];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

switches read_switches() {
    switches s;
    std::istringstream failures(variable("QUILLABRONT_STANDIN_FAIL"));
    for (std::string item; std::getline(failures, item, ',');) {
        if (item == "environment") s.fail_environment = true;
        if (item == "controller") s.fail_controller = true;
        if (item == "navigate") s.fail_navigate = true;
    }
    s.offline = variable("QUILLABRONT_STANDIN_OFFLINE") == "1";
    s.no_frame7 = variable("QUILLABRONT_STANDIN_NO_FRAME7") == "1";
    s.no_accelerator_args2 = variable("QUILLABRONT_STANDIN_NO_ACCELERATOR_ARGS2") == "1";
    const std::string slow = variable("QUILLABRONT_STANDIN_SLOW_EXIT");
    if (!slow.empty()) s.slow_exit_ms = static_cast<unsigned>(std::strtoul(slow.c_str(), nullptr, 10));
    const std::string exit_ms = variable("QUILLABRONT_STANDIN_BROWSER_EXIT_MS");
    if (!exit_ms.empty()) s.browser_exit_ms = static_cast<unsigned>(std::strtoul(exit_ms.c_str(), nullptr, 10));
    const std::string server = variable("QUILLABRONT_STANDIN_SLOW_SERVER");
    if (!server.empty()) s.slow_server_ms = static_cast<unsigned>(std::strtoul(server.c_str(), nullptr, 10));
    const std::string slow_start = variable("QUILLABRONT_STANDIN_SLOW_START");
    if (!slow_start.empty()) s.slow_start_ms = static_cast<unsigned>(std::strtoul(slow_start.c_str(), nullptr, 10));
    return s;
}
} // namespace

switches& current_switches() {
    static switches s = read_switches();
    const std::string exit_ms = variable("QUILLABRONT_STANDIN_BROWSER_EXIT_MS");
    if (!exit_ms.empty()) s.browser_exit_ms = static_cast<unsigned>(std::strtoul(exit_ms.c_str(), nullptr, 10));
    const std::string server = variable("QUILLABRONT_STANDIN_SLOW_SERVER");
    if (!server.empty()) s.slow_server_ms = static_cast<unsigned>(std::strtoul(server.c_str(), nullptr, 10));
    return s;
}

} // namespace stand_in
