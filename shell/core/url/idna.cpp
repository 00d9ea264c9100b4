/*
 * Converts a domain to its ASCII form, with a Punycode encoder and decoder and table lookups for
 * mapping and validity. domain_to_ascii returns plain ASCII early. Otherwise it maps the whole
 * domain, splits it at dots, and copies, encodes or verifies each label. Failures come in two
 * kinds, invalid and unsupported by the tables; within the mapping step and within the label step,
 * invalid takes precedence, so unsupported is held back until that step has seen everything.
 */
#include "url/idna.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "shell/url.hpp"
#include "url/encoding.hpp"
#include "url/idna_table.hpp"

namespace shell::url_detail {

namespace {

// ---- Punycode parameters (RFC 3492, section 5) ----
constexpr std::uint32_t base = 36;
constexpr std::uint32_t t_min = 1;
constexpr std::uint32_t t_max = 26;
constexpr std::uint32_t skew = 38;
constexpr std::uint32_t damp = 700;
constexpr std::uint32_t initial_bias = 72;
constexpr std::uint32_t initial_n = 128;
constexpr std::uint64_t max_int = 0x7FFFFFFF; // labels never need more; larger is an attack

// Computes the next bias from the delta just coded, so that the digit thresholds suit deltas of
// similar size. Encoder and decoder must call it with equal arguments at each step or their digits
// no longer match.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first_time) {
    delta = first_time ? delta / damp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    // The limit is 35 * 26 / 2 = 455, so the product in the return below stays small.
    while (delta > ((base - t_min) * t_max) / 2) {
        delta /= base - t_min;
        k += base;
    }
    return k + (base - t_min + 1) * delta / (delta + skew);
}

// Gives the digit value below which a number ends at position k. With bias 72, k = 72 gives 1 and
// k = 108 gives 26. The first test also keeps k - bias from wrapping below zero.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    if (k <= bias) return t_min;
    if (k >= bias + t_max) return t_max;
    return k - bias;
}

char encode_digit(std::uint32_t d) {
    return d < 26 ? static_cast<char>('a' + d) : static_cast<char>('0' + (d - 26));
}

std::optional<std::uint32_t> decode_digit(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0' + 26);
    return std::nullopt;
}

// ---- The mapping table ----
template <typename Range>
const Range* find_range(std::span<const Range> table, char32_t cp) {
    auto it = std::upper_bound(table.begin(), table.end(), cp,
                               [](char32_t value, const Range& r) { return value < r.first; });
    if (it == table.begin()) return nullptr;
    const Range& r = *(it - 1);
    if (cp > r.last || (cp - r.first) % r.step != 0) return nullptr;
    return &r;
}

enum class outcome { ok, invalid, unsupported };

error invalid_domain(const char* why) {
    return make_error(error_code::invalid_input, std::string("invalid URL host: ") + why);
}

// Uses the same error code as invalid_domain, so the message prefix is what tells the two apart.
error unsupported_domain(const char* why) {
    return make_error(error_code::invalid_input, std::string(url_unsupported_domain_error) + ": " + why);
}

// UTS #46 mapping step: lower-cases ASCII, drops ignored code points and replaces mapped ones.
outcome map_domain(const std::u32string& input, std::u32string& out) {
    // Remembered instead of returned at once, because a later disallowed code point must still
    // make the domain invalid.
    bool unsupported = false;
    for (char32_t cp : input) {
        if (cp < 0x80) {
            out.push_back(cp >= 'A' && cp <= 'Z' ? cp + 0x20 : cp);
            continue;
        }
        if (const auto* m = find_range(idna_mapped_ranges(), cp)) {
            switch (m->kind) {
            case idna_kind::ignored:
                break;
            case idna_kind::disallowed:
                return outcome::invalid;
            case idna_kind::mapped:
                // A mapping string is UTF-8 and may expand to several code points. Without one,
                // the signed delta is added in 64 bits, so it can also move downwards.
                if (m->mapping != nullptr) out += decode_utf8(m->mapping);
                else out.push_back(static_cast<char32_t>(static_cast<std::int64_t>(cp) + m->delta));
                break;
            case idna_kind::mapped_elsewhere:
                unsupported = true;
                break;
            }
        } else if (find_range(idna_valid_ranges(), cp) != nullptr) {
            out.push_back(cp);
        } else {
            unsupported = true;
        }
    }
    return unsupported ? outcome::unsupported : outcome::ok;
}

// Validity of a decoded Punycode label: every code point must be valid as it stands.
outcome check_decoded_label(const std::u32string& label) {
    if (label.empty() || std::all_of(label.begin(), label.end(), [](char32_t c) { return c < 0x80; })) {
        return outcome::invalid; // Punycode that encodes nothing non-ASCII is never produced
    }
    if (label.size() >= 4 && label.compare(0, 4, U"xn--") == 0) return outcome::invalid;
    bool unsupported = false;
    for (char32_t cp : label) {
        if (cp < 0x80) {
            // A '.' inside a decoded label would act as an extra label boundary. Other ASCII
            // passes here: it stands literally in the encoded label, where parse_host checks it.
            if ((cp >= 'A' && cp <= 'Z') || cp == '.') return outcome::invalid;
        } else if (find_range(idna_mapped_ranges(), cp) != nullptr) {
            return outcome::invalid; // ignored, mapped or disallowed: not valid in a label
        } else if (find_range(idna_valid_ranges(), cp) == nullptr) {
            unsupported = true;
        }
    }
    return unsupported ? outcome::unsupported : outcome::ok;
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// Expects lower-cased text and looks only at label starts, so "axn--b" does not count.
bool has_punycode_label(std::string_view lowered) {
    std::size_t start = 0;
    // start may equal the size after a trailing dot; substr then gives an empty view instead of
    // throwing.
    while (start <= lowered.size()) {
        if (lowered.substr(start, 4) == "xn--") return true;
        const std::size_t dot = lowered.find('.', start);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return false;
}

} // namespace

// Writes the ASCII characters first, then inserts the others in order of code point. Each is coded
// as a delta: the number of (code point, position) steps since the last insertion. For "bücher"
// the output starts with "bcher-", the delta is 124 * 6 + 1 = 745, and its digits are "kva".
// Returns nullopt when a delta exceeds max_int.
std::optional<std::string> punycode_encode(std::u32string_view label) {
    std::string out;
    for (char32_t c : label) {
        if (c < 0x80) out.push_back(static_cast<char>(c));
    }
    const auto basic = static_cast<std::uint32_t>(out.size());
    std::uint32_t handled = basic;
    if (basic > 0) out.push_back('-');
    std::uint32_t n = initial_n;
    std::uint64_t delta = 0;
    std::uint32_t bias = initial_bias;
    while (handled < label.size()) {
        char32_t m = 0x10FFFF + 1;
        // Finds the smallest code point not yet handled; the start value lies just above the
        // Unicode range.
        for (char32_t c : label) {
            if (c >= n && c < m) m = c;
        }
        // Skipping one code point value passes every insertion position, of which there are
        // handled + 1.
        delta += static_cast<std::uint64_t>(m - n) * (handled + 1);
        if (delta > max_int) return std::nullopt;
        n = m;
        for (char32_t c : label) {
            // Each smaller code point is already in the decoder's string and so counts as one
            // position passed.
            if (c < n && ++delta > max_int) return std::nullopt;
            if (c != n) continue;
            auto q = static_cast<std::uint32_t>(delta);
            // Writes delta as a variable-length number, lowest digit first; a digit below its
            // threshold marks the end.
            for (std::uint32_t k = base;; k += base) {
                const std::uint32_t t = threshold(k, bias);
                if (q < t) break;
                out.push_back(encode_digit(t + (q - t) % (base - t)));
                q = (q - t) / (base - t);
            }
            out.push_back(encode_digit(q));
            bias = adapt(static_cast<std::uint32_t>(delta), handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        // Moves on to the next code point value, past the final position of this one.
        ++delta;
        ++n;
    }
    return out;
}

std::optional<std::u32string> punycode_decode(std::string_view label) {
    std::u32string out;
    std::size_t pos = 0;
    // The last '-' separates the parts, so hyphens within the ASCII part survive. Without a '-'
    // after the first character, the whole label is read as digits.
    const std::size_t delimiter = label.rfind('-');
    if (delimiter != std::string_view::npos && delimiter > 0) {
        for (std::size_t k = 0; k < delimiter; ++k) {
            const auto c = static_cast<unsigned char>(label[k]);
            if (c >= 0x80) return std::nullopt;
            out.push_back(c);
        }
        pos = delimiter + 1;
    }
    std::uint64_t n = initial_n;
    std::uint64_t i = 0;
    std::uint32_t bias = initial_bias;
    while (pos < label.size()) {
        const std::uint64_t old_i = i;
        std::uint64_t w = 1;
        for (std::uint32_t k = base;; k += base) {
            // The input ended inside a number, before a digit below its threshold.
            if (pos >= label.size()) return std::nullopt;
            const auto digit = decode_digit(label[pos++]);
            if (!digit) return std::nullopt;
            i += *digit * w;
            // The 64-bit sums are checked at every digit, so they cannot wrap and the later casts
            // to 32 bits keep their value.
            if (i > max_int) return std::nullopt;
            const std::uint32_t t = threshold(k, bias);
            if (*digit < t) break;
            w *= base - t;
            if (w > max_int) return std::nullopt;
        }
        const auto length = static_cast<std::uint32_t>(out.size() + 1);
        bias = adapt(static_cast<std::uint32_t>(i - old_i), length, old_i == 0);
        // Splits the running count into code point and position. For "bcher-kva", i is 745 and
        // length 6: n grows by 124 to 0xFC and the index is 1, giving "bücher".
        n += i / length;
        i %= length;
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(i), static_cast<char32_t>(n));
        // Continues after the inserted character. It also makes i non-zero, so old_i == 0 above
        // holds for the first insertion only.
        ++i;
    }
    return out;
}

result<std::string> domain_to_ascii(std::string_view domain) {
    // The common case: plain ASCII without Punycode labels only needs lower-casing.
    const bool ascii = std::all_of(domain.begin(), domain.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::string lowered = lower_ascii(domain);
        // Empty text and forbidden characters also leave here; parse_host rejects both afterwards.
        if (!has_punycode_label(lowered)) return lowered;
    }

    std::u32string mapped;
    // Mapping comes before the split, so a code point mapped to '.' also separates labels.
    switch (map_domain(decode_utf8(domain), mapped)) {
    case outcome::ok: break;
    case outcome::invalid: return invalid_domain("domain contains a disallowed code point");
    case outcome::unsupported: return unsupported_domain("domain needs IDNA mappings this parser does not carry");
    }

    std::string out;
    bool unsupported = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = mapped.find(U'.', start);
        const std::u32string label =
            mapped.substr(start, dot == std::u32string::npos ? std::u32string::npos : dot - start);
        if (label.size() >= 4 && label.compare(0, 4, U"xn--") == 0) {
            std::string encoded;
            for (char32_t c : label) {
                if (c >= 0x80) return invalid_domain("Punycode label contains a non-ASCII code point");
                encoded.push_back(static_cast<char>(c));
            }
            // Decoding serves only to validate; the output keeps the label as mapped. A bare
            // "xn--" decodes to nothing and is rejected as invalid.
            const auto decoded = punycode_decode(std::string_view(encoded).substr(4));
            if (!decoded) return invalid_domain("malformed Punycode label");
            const outcome validity = check_decoded_label(*decoded);
            if (validity == outcome::invalid) return invalid_domain("Punycode label decodes to an invalid label");
            if (validity == outcome::unsupported) unsupported = true;
            out += encoded;
        } else if (std::any_of(label.begin(), label.end(), [](char32_t c) { return c >= 0x80; })) {
            const auto encoded = punycode_encode(label);
            if (!encoded) return invalid_domain("label too long for Punycode");
            out += "xn--" + *encoded;
        } else {
            for (char32_t c : label) out.push_back(static_cast<char>(c));
        }
        if (dot == std::u32string::npos) break;
        // Dots are kept, so an empty last label, as in "example.com.", leaves the trailing dot in
        // place.
        out.push_back('.');
        start = dot + 1;
    }
    if (unsupported) return unsupported_domain("Punycode label uses code points this parser cannot validate");
    return out;
}

} // namespace shell::url_detail
