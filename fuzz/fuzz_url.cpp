// The URL parser on arbitrary text, alone and against a few bases (one of them taken
// from the input after its first NUL byte). A URL that parses must serialize to
// ASCII, parse again from its own href to the same href and origin, and answer every
// accessor without throwing.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/url.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::string_view input, std::string_view detail) {
    std::fprintf(stderr, "url fuzz: %s\n  input: %.*s\n  %.*s\n", what, static_cast<int>(input.size()), input.data(),
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// Bases of each kind: special with a path and query, file with a drive letter,
// non-special with a host, and one with an opaque path (relative input must fail).
constexpr const char* fixed_bases[] = {"https://play.quillabront.com/a/b?c=d#e", "file:///C:/dir/file",
                                       "sc://user@host:1/p/q", "data:text/plain,opaque"};

void check(std::string_view input, const shell::url* base) {
    const auto parsed = shell::url::parse(input, base);
    if (!parsed) {
        if (parsed.error_value().message.empty()) fail("an error without a message", input, "");
        return;
    }
    const shell::url& u = *parsed;
    const std::string& href = u.href();
    for (const char c : href)
        if (static_cast<unsigned char>(c) >= 0x80) fail("href is not ASCII", input, href);

    const std::string origin = u.origin();
    (void)u.same_origin(u);
    (void)(u.protocol() + u.host_and_port() + u.port_text() + u.search() + u.hash() + u.hostname());

    const auto again = shell::url::parse(href);
    if (!again) fail("href does not parse again", input, href + " -> " + again.error_value().message);
    if (again->href() != href) fail("href changes when parsed again", input, href + " -> " + again->href());
    if (again->origin() != origin) fail("origin changes when parsed again", input, origin + " -> " + again->origin());
    if (u.same_origin(*again) != (origin != "null")) fail("same_origin disagrees with origin", input, origin);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    const auto nul = whole.find('\0');
    const std::string_view input = whole.substr(0, nul);

    check(input, nullptr);
    for (const char* base_text : fixed_bases) {
        const auto base = shell::url::parse(base_text);
        if (!base) fail("a fixed base does not parse", base_text, base.error_value().message);
        check(input, &*base);
    }
    if (nul != std::string_view::npos) {
        if (const auto base = shell::url::parse(whole.substr(nul + 1))) check(input, &*base);
    }
    return 0;
}
