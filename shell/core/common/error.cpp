/*
 * Renders an error as readable text, the words for its code before its message, as in "not found:
 * no window labelled 'main'".
 */
#include "shell/result.hpp"

namespace shell {

std::string error::debug() const {
    // Remains the prefix if the code matches none of the cases.
    const char* name = "error";
    switch (code) {
    case error_code::invalid_input: name = "invalid input"; break;
    case error_code::not_found: name = "not found"; break;
    case error_code::not_allowed: name = "not allowed"; break;
    case error_code::platform: name = "platform error"; break;
    case error_code::unavailable: name = "unavailable"; break;
    }
    return std::string(name) + ": " + message;
}

} // namespace shell
