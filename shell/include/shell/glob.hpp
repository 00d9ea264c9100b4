#pragma once
// Shell-style glob patterns for window and web-view labels: '*', '?', "[...]" classes
// with ranges and '!'/'^' negation, '\' escapes.

#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell {

class glob_pattern {
public:
    // Fails on an unterminated class or a trailing backslash.
    static result<glob_pattern> parse(std::string_view pattern);
    bool matches(std::string_view text) const;
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

} // namespace shell
