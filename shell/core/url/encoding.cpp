/*
 * Tests bytes against the percent-encode sets, writes and reads "%XX" escapes, and converts
 * between UTF-8 and code points. Both append_percent_encoded overloads come down to one
 * in_encode_set question per byte. repair_utf8 and decode_utf8 walk their input through
 * next_code_point, which consumes at least one byte per call, so both loops end. Nothing is kept
 * between calls: results are returned or appended to the caller's string.
 */
#include "url/encoding.hpp"

namespace shell::url_detail {

// The switch settles c0_control and fragment on their own, because fragment holds '`' but not '#',
// while query holds '#' but not '`'. The other sets run through the tests after the switch, each
// stage adding characters and returning once its set is complete.
bool in_encode_set(unsigned char byte, encode_set set) {
    if (byte < 0x20 || byte > 0x7E) return true;
    const char c = static_cast<char>(byte);
    switch (set) {
    case encode_set::c0_control:
        return false;
    case encode_set::fragment:
        return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case encode_set::query:
    case encode_set::special_query:
    case encode_set::path:
    case encode_set::userinfo:
        break;
    }
    if (c == ' ' || c == '"' || c == '#' || c == '<' || c == '>') return true;
    if (set == encode_set::query) return false;
    if (set == encode_set::special_query) return c == '\'';
    if (c == '?' || c == '`' || c == '{' || c == '}') return true;
    if (set == encode_set::path) return false;
    return c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' ||
           c == ']' || c == '^' || c == '|';
}

void append_percent_encoded(std::string& out, unsigned char byte, encode_set set) {
    if (!in_encode_set(byte, set)) {
        out.push_back(static_cast<char>(byte));
        return;
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0xF]);
}

void append_percent_encoded(std::string& out, std::string_view text, encode_set set) {
    for (char c : text) append_percent_encoded(out, static_cast<unsigned char>(c), set);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Makes a single pass and does not rescan its output, so "%2541" becomes "%41", not "A". The
// result can be ill-formed UTF-8, as with "%FF".
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound keeps both digit lookups inside the text; a cut-off "%4" at the end is copied
        // as it stands.
        if (text[i] == '%' && i + 2 < text.size() && is_ascii_hex_digit(text[i + 1]) &&
            is_ascii_hex_digit(text[i + 2])) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

namespace {

// Decodes one code point starting at text[i]; advances i past the sequence, or past the
// maximal ill-formed subpart (returning U+FFFD). Follows the WHATWG UTF-8 decoder.
char32_t next_code_point(std::string_view text, std::size_t& i) {
    // Reading the lead byte is unchecked, so callers must pass i < text.size().
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i++);
    if (lead < 0x80) return lead;
    int needed = 0;
    char32_t cp = 0;
    // These bounds apply to the first continuation byte only. Narrowing them for E0 and F0 rejects
    // overlong forms, and for F4 values above U+10FFFF.
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0) lower = 0xA0;
        if (lead == 0xED) upper = 0x9F; // no surrogates
        needed = 2;
        cp = lead & 0xFu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0) lower = 0x90;
        if (lead == 0xF4) upper = 0x8F;
        needed = 3;
        cp = lead & 0x7u;
    } else {
        return 0xFFFD;
    }
    for (int k = 0; k < needed; ++k) {
        if (i >= text.size()) return 0xFFFD;
        const unsigned char b = byte(i);
        if (b < lower || b > upper) return 0xFFFD; // this byte starts the next sequence
        lower = 0x80;
        upper = 0xBF;
        // Each continuation byte adds six bits: E2 82 AC starts at 0x2, becomes 0x82, then 0x20AC.
        cp = (cp << 6) | (b & 0x3Fu);
        ++i;
    }
    return cp;
}

} // namespace

// The lead byte's high bits give the sequence length and the rest carry six bits each: U+20AC is
// written as E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string repair_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const char32_t cp = next_code_point(text, i);
        // A U+FFFD result is ambiguous, so the consumed bytes tell a genuine EF BF BD from a
        // decoding failure. Well-formed input is therefore copied byte for byte.
        if (cp == 0xFFFD && !(i - start == 3 && text.substr(start, 3) == "\xEF\xBF\xBD")) {
            append_utf8(out, 0xFFFD);
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    return out;
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    // Each code point uses at least one byte, so this capacity is enough.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) out.push_back(next_code_point(text, i));
    return out;
}

} // namespace shell::url_detail
