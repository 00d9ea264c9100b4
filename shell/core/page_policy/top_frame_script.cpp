#include "page_policy/top_frame_script.hpp"

namespace shell {

const std::string_view top_frame_guard =
    "if (window !== window.top) { const stop = new Error(\"a script for the top document only\"); "
    "addEventListener(\"error\", function swallow(event) { if (event.error !== stop) return; "
    "event.preventDefault(); event.stopImmediatePropagation(); removeEventListener(\"error\", swallow, true); }, "
    "true); throw stop; }";

namespace {
bool is_line_break(std::string_view text, std::size_t at) {
    const char c = text[at];
    if (c == '\n' || c == '\r') return true;
    // U+2028 and U+2029 in UTF-8.
    return text.substr(at, 3) == "\xE2\x80\xA8" || text.substr(at, 3) == "\xE2\x80\xA9";
}

// Past white space and comments from `at`; `line_break` says one was crossed. npos for a
// comment never closed.
std::size_t skip_gaps(std::string_view text, std::size_t at, bool& line_break) {
    while (at < text.size()) {
        if (is_line_break(text, at)) {
            line_break = true;
            at += static_cast<unsigned char>(text[at]) == 0xE2 ? 3 : 1;
        } else if (text[at] == ' ' || text[at] == '\t' || text[at] == '\v' || text[at] == '\f') {
            ++at;
        } else if (text.substr(at, 2) == "\xC2\xA0") {
            at += 2;  // no-break space
        } else if (text.substr(at, 3) == "\xEF\xBB\xBF") {
            at += 3;  // byte order mark
        } else if (text.substr(at, 2) == "//") {
            while (at < text.size() && !is_line_break(text, at)) ++at;
        } else if (text.substr(at, 2) == "/*") {
            const auto close = text.find("*/", at + 2);
            if (close == std::string_view::npos) return std::string_view::npos;
            for (std::size_t i = at + 2; i < close; ++i)
                if (is_line_break(text, i)) line_break = true;
            at = close + 2;
        } else {
            break;
        }
    }
    return at;
}

// Just past the string literal that starts at `at`, or npos when it is not closed on its line.
std::size_t past_string(std::string_view text, std::size_t at) {
    const char quote = text[at];
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
            continue;
        }
        if (text[i] == quote) return i + 1;
        if (text[i] == '\n' || text[i] == '\r') return std::string_view::npos;
    }
    return std::string_view::npos;
}

bool is_identifier_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// After a line break, whether the token at `at` starts a new statement, so that the
// string literal before it is a statement of its own (the rule of automatic semicolons):
// another literal, a name other than `in` and `instanceof`, a block, ++ or --. Anything
// else (a bracket, a dot, an operator, a template) would carry the expression on.
bool starts_new_statement(std::string_view text, std::size_t at) {
    const char c = text[at];
    if (c == '"' || c == '\'' || c == '{') return true;
    if (text.substr(at, 2) == "++" || text.substr(at, 2) == "--") return true;
    if (!is_identifier_start(c)) return false;
    std::size_t end = at;
    while (end < text.size() && (is_identifier_start(text[end]) || (text[end] >= '0' && text[end] <= '9'))) ++end;
    const auto word = text.substr(at, end - at);
    return word != "in" && word != "instanceof";
}
} // namespace

prologue_end directive_prologue_end(std::string_view source) {
    prologue_end found;
    std::size_t at = 0;
    while (true) {
        bool ignored = false;
        const auto start = skip_gaps(source, at, ignored);
        if (start == std::string_view::npos || start >= source.size()) break;
        if (source[start] != '"' && source[start] != '\'') break;
        const auto past = past_string(source, start);
        if (past == std::string_view::npos) break;
        bool line_break = false;
        const auto next = skip_gaps(source, past, line_break);
        if (next == std::string_view::npos) break;
        if (next < source.size() && source[next] == ';') {
            found = {next + 1, false};
            at = next + 1;
            continue;
        }
        if (next >= source.size() || (line_break && starts_new_statement(source, next))) {
            found = {past, true};
            at = past;
            if (next >= source.size()) break;
            continue;
        }
        break;  // the literal begins an expression: no directive
    }
    return found;
}

std::string top_frame_only_script(std::string_view source) {
    const auto end = directive_prologue_end(source);
    std::string text;
    text.reserve(source.size() + top_frame_guard.size() + 2);
    text.append(source.substr(0, end.offset));
    if (end.needs_semicolon) text += ';';
    if (end.offset > 0) text += ' ';
    text.append(top_frame_guard);
    if (end.offset == 0) text += ' ';
    text.append(source.substr(end.offset));
    return text;
}

} // namespace shell
