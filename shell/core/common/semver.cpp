/*
 * Parses, prints and orders versions made of three numbers with optional pre-release and build
 * parts. Parsing cuts the optional parts off the end first, checks each piece and stops at the
 * first problem, which it reports together with the whole input. Comparison does no checking
 * itself: it relies on the form that parsing enforces, such as numeric identifiers without leading
 * zeros.
 */
#include "shell/semver.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace shell {

namespace {

error version_error(std::string_view text, const std::string& reason) {
    return make_error(error_code::invalid_input, "invalid version \"" + std::string(text) + "\": " + reason);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Also true for empty text, so callers rule that out first.
bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), is_digit); }

// Keeps empty pieces: "1..2" gives "1", "" and "2", and "" gives one empty piece. The checks
// depend on this to notice misplaced dots. The pieces are views into s and must not outlive its
// text.
std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = s.find('.', start);
        parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// A numeric identifier: "0" or digits without a leading zero. Returns the reason it is not.
std::optional<std::string> numeric_problem(std::string_view s) {
    if (s.empty()) return "empty number";
    if (!all_digits(s)) return "\"" + std::string(s) + "\" is not a number";
    if (s.size() > 1 && s[0] == '0') return "\"" + std::string(s) + "\" has a leading zero";
    return std::nullopt;
}

// Checks dot-separated identifiers; pre-release identifiers that are numeric may not
// have leading zeros, build identifiers may.
std::optional<std::string> identifiers_problem(std::string_view s, bool pre_release) {
    for (std::string_view id : split_dots(s)) {
        if (id.empty()) return std::string("empty identifier");
        if (!std::all_of(id.begin(), id.end(), is_identifier_char)) {
            return "identifier \"" + std::string(id) + "\" has a character other than [0-9A-Za-z-]";
        }
        // "0" passes by its length, "01" is refused, and "01a" passes because it is not all
        // digits.
        if (pre_release && all_digits(id) && id.size() > 1 && id[0] == '0') {
            return "pre-release identifier \"" + std::string(id) + "\" has a leading zero";
        }
    }
    return std::nullopt;
}

// Compares instead of subtracting, since a difference of unsigned values would wrap around.
int three_way(auto a, auto b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Numeric identifiers have no leading zeros, so a longer one is larger.
int compare_numeric(std::string_view a, std::string_view b) {
    // "9" against "10" is settled by length, 1 against 2. At equal length, text order is numeric
    // order, so identifiers too long for any integer type still compare correctly.
    if (a.size() != b.size()) return three_way(a.size(), b.size());
    return three_way(a.compare(b), 0);
}

// The first differing identifier decides. For "alpha.1" and "alpha.beta" the first pair ties, then
// the numeric 1 ranks below the text "beta", giving -1.
int compare_pre_release(std::string_view a, std::string_view b) {
    // A release (no pre-release part) ranks above all of its pre-releases.
    if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
    const auto left = split_dots(a);
    const auto right = split_dots(b);
    for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
        const bool left_numeric = all_digits(left[i]);
        const bool right_numeric = all_digits(right[i]);
        int order = 0;
        if (left_numeric && right_numeric) order = compare_numeric(left[i], right[i]);
        else if (left_numeric != right_numeric) order = left_numeric ? -1 : 1;
        else order = three_way(left[i].compare(right[i]), 0);
        if (order != 0) return order;
    }
    // All shared identifiers are equal here, so the longer list ranks higher: "alpha" comes before
    // "alpha.1".
    return three_way(left.size(), right.size());
}

} // namespace

result<semver> semver::parse(std::string_view text) {
    std::string_view rest = text;
    semver version;

    // The build part must come off before the search for '-', because it may contain dashes
    // itself: in "1.0.0+a-b" there is no pre-release.
    const std::size_t plus = rest.find('+');
    if (plus != std::string_view::npos) {
        version.build = std::string(rest.substr(plus + 1));
        // A bare trailing '+' leaves one empty identifier and is refused, so in a parsed version
        // an empty build means there was none. The same holds for pre_release.
        if (auto problem = identifiers_problem(version.build, false)) return version_error(text, "build metadata: " + *problem);
        rest = rest.substr(0, plus);
    }
    // Cutting at the first dash keeps later ones in the pre-release: "1.0.0-a-b" gives "a-b".
    const std::size_t dash = rest.find('-');
    if (dash != std::string_view::npos) {
        version.pre_release = std::string(rest.substr(dash + 1));
        if (auto problem = identifiers_problem(version.pre_release, true)) return version_error(text, "pre-release: " + *problem);
        rest = rest.substr(0, dash);
    }

    const auto core = split_dots(rest);
    if (core.size() != 3) return version_error(text, "expected major.minor.patch");
    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        if (auto problem = numeric_problem(core[i])) return version_error(text, *problem);
        std::uint64_t value = 0;
        for (char c : core[i]) {
            const auto digit = static_cast<std::uint64_t>(c - '0');
            // Tests before multiplying, so the arithmetic cannot wrap. At 1844674407370955161 a
            // next digit of 5 just reaches UINT64_MAX and is accepted, while 6 is refused.
            if (value > (UINT64_MAX - digit) / 10) return version_error(text, "number too large");
            value = value * 10 + digit;
        }
        *fields[i] = value;
    }
    return version;
}

std::string semver::to_string() const {
    std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty()) out += "-" + pre_release;
    if (!build.empty()) out += "+" + build;
    return out;
}

// Build metadata takes no part, so 1.0.0+a and 1.0.0+b compare as 0 although their texts differ.
int compare(const semver& a, const semver& b) {
    if (a.major != b.major) return three_way(a.major, b.major);
    if (a.minor != b.minor) return three_way(a.minor, b.minor);
    if (a.patch != b.patch) return three_way(a.patch, b.patch);
    return compare_pre_release(a.pre_release, b.pre_release);
}

} // namespace shell
