#pragma once
// Fatal errors: one line on stderr, exit status 101.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace shell {

inline constexpr int fatal_exit_status = 101;

// Raised by code running inside the event loop; the shell holds it until the handler
// has returned, ends the loop and raises it again at the program entry.
class fatal_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `message` as one line to stderr and ends the process with status 101.
[[noreturn]] void fatal(std::string_view message);

// Runs the program and returns its exit status. Any exception that escapes it is a fatal
// failure: a fatal_error with its own message, anything else as an error while running.
int run_program(const std::function<int()>& program);

} // namespace shell
