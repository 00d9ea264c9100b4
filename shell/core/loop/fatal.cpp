#include "shell/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "profile/support_log.hpp"
#include "profile/support_log_events.hpp"

namespace shell {

void fatal(std::string_view message) {
    // Exactly one line, whatever the message holds.
    std::string line(message);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    // The support log first: a player's GUI client has no terminal to read stderr from.
    log_event(log_line::fatal(line));
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::_Exit(fatal_exit_status);
}

int run_program(const std::function<int()>& program) {
    try {
        return program();
    } catch (const fatal_error& e) {
        fatal(e.what());
    } catch (const std::bad_alloc&) {
        fatal("error while running application: out of memory");
    } catch (const std::exception& e) {
        fatal(std::string("error while running application: ") + e.what());
    } catch (...) {
        fatal("error while running application: an exception of unknown type");
    }
}

} // namespace shell
