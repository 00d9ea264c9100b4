#pragma once
// Shell-style glob patterns for window and web-view labels: '*', '?', "[...]" classes
// with ranges and '!'/'^' negation, '\' escapes. Matching is by code point; '*' also
// matches '/' (labels are flat names, not paths).

#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace shell {

class glob_pattern {
public:
    // Fails on an unterminated class, an empty or reversed range, or a trailing backslash.
    static result<glob_pattern> parse(std::string_view pattern);
    bool matches(std::string_view text) const;
    const std::string& text() const { return text_; }

private:
    struct range {
        char32_t low;
        char32_t high;
    };
    struct token {
        enum class kind { literal, any_one, any_run, char_class } what = kind::literal;
        char32_t literal = 0;
        bool negated = false;
        std::vector<range> ranges;
        bool matches(char32_t c) const;
    };

    std::string text_;
    std::vector<token> tokens_;
};

} // namespace shell
