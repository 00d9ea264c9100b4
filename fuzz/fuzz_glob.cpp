// Label glob patterns: the input's first line is the pattern, the rest the label.
// Matching must end quickly whatever the pattern (the runner's -timeout catches
// backtracking blow-ups), and it must agree with a few facts that hold for any pattern:
//   - a label matches the pattern that escapes each of its code points;
//   - a pattern that matches a label also matches it behind a leading '*' and,
//     followed by '*', matches the label with anything appended.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/glob.hpp"
#include "url/encoding.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::string_view pattern, std::string_view text) {
    std::fprintf(stderr, "glob fuzz: %s\n  pattern: %.*s\n  text: %.*s\n", what, static_cast<int>(pattern.size()),
                 pattern.data(), static_cast<int>(text.size()), text.data());
    std::abort();
}

std::string escaped(std::string_view text) {
    std::string out;
    for (const char32_t c : shell::url_detail::decode_utf8(text)) {
        out += '\\';
        shell::url_detail::append_utf8(out, c);
    }
    return out;
}

bool matches(std::string_view pattern, std::string_view text) {
    const auto parsed = shell::glob_pattern::parse(pattern);
    if (!parsed) fail("a pattern built from a valid one does not parse", pattern, parsed.error_value().message);
    return parsed->matches(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string_view pattern = input.substr(0, newline);
    const std::string_view text = newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1);

    if (!matches(escaped(text), text)) fail("a label does not match its own escaped form", escaped(text), text);

    const auto parsed = shell::glob_pattern::parse(pattern);
    if (!parsed) {
        if (parsed.error_value().message.find("invalid glob pattern") == std::string::npos)
            fail("a refusal that does not say what is wrong", pattern, parsed.error_value().message);
        return 0;
    }
    if (parsed->text() != pattern) fail("the pattern's text is not what was parsed", pattern, parsed->text());
    if (!parsed->matches(text)) return 0;
    const std::string p(pattern);
    if (!matches("*" + p, text)) fail("a leading '*' loses a match", pattern, text);
    if (!matches(p + "*", std::string(text) + "tail")) fail("a trailing '*' loses a match", pattern, text);
    return 0;
}
