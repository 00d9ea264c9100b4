#include "bridge/lone_surrogates.hpp"

namespace shell::bridge {

namespace {
constexpr std::string_view replacement = "\\ufffd";

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of a "\uXXXX" escape starting at `at`, or -1 when there is none there.
long escaped_unit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    long unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hex_digit(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool is_high(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
} // namespace

std::optional<std::string> with_lone_surrogates_replaced(std::string_view json) {
    std::optional<std::string> out;
    std::size_t copied = 0;  // json[0, copied) is in `out` already
    bool in_string = false;
    for (std::size_t i = 0; i < json.size();) {
        const char c = json[i];
        if (!in_string) {
            in_string = c == '"';
            ++i;
            continue;
        }
        if (c == '"') {
            in_string = false;
            ++i;
            continue;
        }
        if (c != '\\') {
            ++i;
            continue;
        }
        const long unit = escaped_unit(json, i);
        if (unit < 0) {
            i += 2;  // any other escape, "\\" and "\"" among them, or a broken one the parser reports
            continue;
        }
        if (is_high(unit) && is_low(escaped_unit(json, i + 6))) {
            i += 12;
            continue;
        }
        if (is_high(unit) || is_low(unit)) {
            if (!out) out.emplace().reserve(json.size());
            out->append(json.substr(copied, i - copied)).append(replacement);
            copied = i + 6;
        }
        i += 6;
    }
    if (out) out->append(json.substr(copied));
    return out;
}

} // namespace shell::bridge
