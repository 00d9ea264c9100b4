/*
 * Turns the host text of a URL into its normalized form, or an error. parse_host picks the route:
 * a leading '[' goes to the IPv6 parser, an opaque host is checked and percent-encoded, and the
 * rest is percent-decoded and passed through domain_to_ascii. A domain whose last part looks
 * numeric must then parse as IPv4. Addresses go through a numeric form and are serialized again,
 * so different spellings of one address give the same text.
 */
#include "url/host.hpp"

#include <optional>
#include <vector>

#include "url/encoding.hpp"
#include "url/idna.hpp"

namespace shell::url_detail {

namespace {

error host_error(std::string reason) { return make_error(error_code::invalid_input, "invalid URL host: " + std::move(reason)); }

// Code points that may not appear in any host, opaque or not.
bool is_forbidden_host_byte(char c) {
    // Other control characters are absent here, so an opaque host may hold byte 0x01, which
    // parse_opaque_host then writes as "%01".
    switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
        return true;
    default:
        return false;
    }
}

// Domains additionally forbid C0 controls, '%' and DEL.
bool is_forbidden_domain_byte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return is_forbidden_host_byte(c) || b <= 0x1F || c == '%' || b == 0x7F;
}

// Returns at least one part, so callers may use back() unchecked: "" gives one empty part and
// "1.2." gives "1", "2" and "". The parts are views into input and must not outlive it.
std::vector<std::string_view> split_dots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = input.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(input.substr(start));
            return parts;
        }
        parts.push_back(input.substr(start, dot - start));
        start = dot + 1;
    }
}

// One dot-separated IPv4 part: decimal, octal with a leading "0", or hex with "0x".
// Values saturate above 2^32, which is out of range for every position anyway.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) return std::nullopt;
    unsigned radix = 10;
    // A lone "0" stays decimal, while "0x" leaves no digits and yields 0. "010" is read as octal
    // 8.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : input) {
        const int digit = hex_value(c);
        // hex_value accepts hex digits for every radix, so this comparison is what rejects 'a' in
        // a decimal part and '9' in "09".
        if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
        value = value * radix + static_cast<unsigned>(digit);
        // Clamping on every digit keeps the next multiplication within 64 bits however long the
        // input is.
        if (value > (std::uint64_t{1} << 32)) value = (std::uint64_t{1} << 32) + 1;
    }
    return value;
}

result<std::string> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (is_forbidden_host_byte(c)) {
            return host_error("opaque host contains a forbidden code point");
        }
    }
    // '%' is neither forbidden nor in the c0_control set, so escapes already in the input pass
    // through without being encoded twice.
    std::string out;
    append_percent_encoded(out, input, encode_set::c0_control);
    return out;
}

} // namespace

// Decides whether parse_host treats a domain as IPv4. One trailing dot is ignored, so "1.2.3.4."
// counts.
bool ends_in_ipv4_number(std::string_view input) {
    std::vector<std::string_view> parts = split_dots(input);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
    return parse_ipv4_number(last).has_value();
}

result<std::uint32_t> parse_ipv4(std::string_view input) {
    std::vector<std::string_view> parts = split_dots(input);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return host_error("IPv4 address has more than four parts");
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) return host_error("IPv4 address part \"" + std::string(part) + "\" is not a number");
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return host_error("IPv4 address part out of range");
    }
    // The last part fills all the bytes the earlier parts leave over. For "127.1" there are two
    // numbers, so the limit is 2^24 and the address is 127 * 2^24 + 1, or 127.0.0.1. The four-part
    // cap above keeps the shift between 8 and 32.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return host_error("IPv4 address out of range");
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) out.push_back('.');
    }
    return out;
}

// Fills pieces from the left, with piece as the next index to write. A "::" is noted in compress
// as the index of the first piece after it, and the pieces from there on are moved to the right
// end once the input is used up.
result<ipv6_address> parse_ipv6(std::string_view input) {
    ipv6_address address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    // Reading past the end gives '\0', which allows lookahead without bounds checks. Since the
    // input may hold a real '\0', at_end is what decides whether it has ended.
    const auto at = [&](std::size_t k) { return k < input.size() ? input[k] : '\0'; };
    const auto at_end = [&] { return p >= input.size(); };
    const auto fail = [](const char* why) { return host_error(std::string("IPv6 address ") + why); };

    if (at(p) == ':') {
        if (at(p + 1) != ':') return fail("starts with a single ':'");
        p += 2;
        // Advancing piece leaves one zero piece behind, so "::" stands for at least one piece.
        compress = ++piece;
    }
    while (!at_end()) {
        // Guards the writes to address below, whose last index is 7.
        if (piece == 8) return fail("has too many pieces");
        if (at(p) == ':') {
            if (compress) return fail("has more than one '::'");
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && !at_end() && is_ascii_hex_digit(at(p))) {
            value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
            ++p;
            ++length;
        }
        if (at(p) == '.' && !at_end()) {
            // An embedded IPv4 address fills the last two pieces.
            if (length == 0) return fail("has an empty IPv4 part");
            // The digits were read as hex, so step back and read them again as decimal.
            p -= length;
            if (piece > 6) return fail("has an IPv4 part too late");
            int numbers_seen = 0;
            while (!at_end()) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    // A dot must come before each part but the first, and a fifth part is refused.
                    if (at(p) == '.' && numbers_seen < 4) ++p;
                    else return fail("has a malformed IPv4 part");
                }
                if (at_end() || !is_ascii_digit(at(p))) return fail("has a malformed IPv4 part");
                while (!at_end() && is_ascii_digit(at(p))) {
                    const auto number = static_cast<unsigned>(at(p) - '0');
                    if (!ipv4_piece) ipv4_piece = number;
                    else if (*ipv4_piece == 0) return fail("has an IPv4 part with a leading zero");
                    else ipv4_piece = *ipv4_piece * 10 + number;
                    if (*ipv4_piece > 255) return fail("has an IPv4 part out of range");
                    ++p;
                }
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return fail("has an incomplete IPv4 part");
            // The IPv4 loop runs to the end of the input and has stored its pieces itself, so the
            // hex store below must be skipped.
            break;
        } else if (!at_end() && at(p) == ':') {
            ++p;
            if (at_end()) return fail("ends with a single ':'");
        } else if (!at_end()) {
            return fail("contains an invalid code point");
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress) {
        // Moves the pieces after "::" to the end, last one first, leaving the zeros in the gap.
        // For "1::2", compress is 2 and piece is 3, so one swap takes the 2 from index 2 to index
        // 7.
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return fail("has too few pieces");
    }
    return address;
}

std::string serialize_ipv6(const ipv6_address& address) {
    // Compress the first longest run of two or more zero pieces.
    std::optional<std::size_t> compress;
    // Starting at 1 leaves a single zero piece uncompressed, and the strict comparison below keeps
    // the first of equally long runs.
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best_length) {
            best_length = j - i;
            compress = i;
        }
        i = j;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    bool ignore_zero = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0) continue;
        ignore_zero = false;
        if (compress == i) {
            // Past index 0 the previous piece has already written one ':', so one more completes
            // the "::".
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned nibble = (address[i] >> shift) & 0xFu;
            // Skips leading zeros but always writes the last nibble: 0x00a0 gives "a0" and 0 gives
            // "0".
            if (nibble != 0 || started || shift == 0) {
                out.push_back(digits[nibble]);
                started = true;
            }
        }
        if (i != 7) out.push_back(':');
    }
    return out;
}

result<std::string> parse_host(std::string_view input, bool is_opaque) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return host_error("IPv6 address lacks its closing ']'");
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return std::move(address).error_value();
        return "[" + serialize_ipv6(*address) + "]";
    }
    if (is_opaque) return parse_opaque_host(input);

    auto ascii = domain_to_ascii(percent_decode(input));
    if (!ascii) return std::move(ascii).error_value();
    if (ascii->empty()) return host_error("empty domain");
    // Runs after decoding and mapping so that characters these steps produce are tested too:
    // "a%2Fb" fails on '/'. A '%' left after the single decoding pass also fails.
    for (char c : *ascii) {
        if (is_forbidden_domain_byte(c)) return host_error("domain contains a forbidden code point");
    }
    if (ends_in_ipv4_number(*ascii)) {
        auto address = parse_ipv4(*ascii);
        if (!address) return std::move(address).error_value();
        return serialize_ipv4(*address);
    }
    return std::move(ascii).value();
}

} // namespace shell::url_detail
