#pragma once
// Byte-level text helpers for the URL parser: UTF-8 repair and decoding, and the
// percent-encode sets of the URL Standard.

#include <cstdint>
#include <string>
#include <string_view>

namespace shell::url_detail {

// Which code points a URL component percent-encodes. Each set contains the previous
// one, except fragment and query, which both build on c0_control.
enum class encode_set : std::uint8_t {
    c0_control,    // C0 controls and everything above U+007E
    fragment,      // + space " < > `
    query,         // c0_control + space " # < >
    special_query, // query + '
    path,          // query + ? ` { }
    userinfo,      // path + / : ; = @ [ \ ] ^ |
};

bool in_encode_set(unsigned char byte, encode_set set);

// Appends `byte` to `out`, as "%XX" (upper-case hex) when the set contains it. Input is
// valid UTF-8, so encoding byte by byte equals UTF-8 percent-encoding code point by code point.
void append_percent_encoded(std::string& out, unsigned char byte, encode_set set);
void append_percent_encoded(std::string& out, std::string_view text, encode_set set);

// Replaces every "%XX" (hex digits) with its byte; other '%' stay as they are.
std::string percent_decode(std::string_view text);

// Returns `text` with each ill-formed UTF-8 sequence replaced by U+FFFD, the way a
// browser's UTF-8 decoder does (one replacement per maximal ill-formed subpart).
std::string repair_utf8(std::string_view text);

// Decodes UTF-8 into code points, ill-formed sequences becoming U+FFFD.
std::u32string decode_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t code_point);

inline bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_hex_digit(char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
int hex_value(char c); // -1 when not a hex digit

} // namespace shell::url_detail
