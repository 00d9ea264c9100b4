/*
 * Renders bytes as C++ source text that compiles back to the same bytes, as a string literal or a
 * brace initializer.
 */
#include "cpp_literal.hpp"

#include <cstdio>

namespace generator {

std::string string_literal(std::string_view bytes) {
    std::string out = "\"";
    std::size_t on_line = 0;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7f && c != '?') {
            out += ch;
        } else {
            // Three-digit octal escapes never swallow a following digit.
            char escape[5];
            // A question mark comes here too, as \077, so that no trigraph can form.
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        }
        // Keep lines and single literals short for compilers' sake.
        if (++on_line >= 100 || c == '\n') {
            // The compiler joins adjacent literals, so closing and reopening the quotes leaves the
            // value unchanged. The count is of input bytes, not of characters written.
            out += "\"\n    \"";
            on_line = 0;
        }
    }
    out += '"';
    return out;
}

std::string byte_array_initializer(const std::vector<unsigned char>& bytes) {
    std::string out = "{";
    char item[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) out += "\n    ";
        std::snprintf(item, sizeof item, "0x%02x,", bytes[i]);
        out += item;
    }
    out += "\n}";
    return out;
}

} // namespace generator
