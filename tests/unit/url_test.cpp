// URL parser tests: the web-platform-tests URL data set, plus the addresses, origins and
// internationalized domains the shell relies on.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "shell/url.hpp"

namespace {

using shell::url;

bool is_unsupported_domain(const shell::error& e) { return e.message.starts_with(shell::url_unsupported_domain_error); }

std::string hex4(unsigned value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(digits[(value >> shift) & 0xF]);
    return out;
}

// The data set holds a few "\uD800"-style escapes for lone surrogates, which JSON parsers
// reject. Browsers feed such strings to the URL parser as U+FFFD (USVString conversion),
// so each unpaired surrogate escape is rewritten to \uFFFD before parsing. Only backslash
// escapes are looked at; the JSON itself is parsed by nlohmann::json.
std::string replace_lone_surrogates(const std::string& raw) {
    const auto surrogate_at = [&](std::size_t i, unsigned low, unsigned high) -> bool {
        if (i + 6 > raw.size() || raw[i] != '\\' || raw[i + 1] != 'u') return false;
        const unsigned value = static_cast<unsigned>(std::stoul(raw.substr(i + 2, 4), nullptr, 16));
        return value >= low && value <= high;
    };
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] != '\\') {
            out.push_back(raw[i++]);
            continue;
        }
        if (surrogate_at(i, 0xD800, 0xDBFF) && surrogate_at(i + 6, 0xDC00, 0xDFFF)) {
            out.append(raw, i, 12); // a proper pair
            i += 12;
        } else if (surrogate_at(i, 0xD800, 0xDFFF)) {
            out += "\\u" + hex4(0xFFFD);
            i += 6;
        } else {
            out.append(raw, i, 2); // any other escape, including "\\"
            i += 2;
        }
    }
    return out;
}

nlohmann::json load_wpt_cases() {
    std::ifstream file(QUILLABRONT_TESTDATA_DIR "/urltestdata.json", std::ios::binary);
    if (!file) return nullptr;
    std::stringstream text;
    text << file.rdbuf();
    return nlohmann::json::parse(replace_lone_surrogates(text.str()));
}

// Compares one parsed URL with the expected fields; returns the mismatches.
std::string mismatches(const url& u, const nlohmann::json& expected) {
    const std::pair<const char*, std::string> actual[] = {
        {"href", u.href()},          {"protocol", u.protocol()}, {"username", u.username()},
        {"password", u.password()},  {"host", u.host_and_port()}, {"hostname", u.hostname()},
        {"port", u.port_text()},     {"pathname", u.pathname()}, {"search", u.search()},
        {"hash", u.hash()},          {"origin", u.origin()},
    };
    std::string out;
    for (const auto& [field, value] : actual) {
        if (!expected.contains(field)) continue;
        const std::string want = expected[field].get<std::string>();
        if (value != want) out += std::string(" ") + field + ": got \"" + value + "\", want \"" + want + "\";";
    }
    return out;
}

TEST(UrlWpt, EveryCaseMatchesExceptUnsupportedDomains) {
    const nlohmann::json cases = load_wpt_cases();
    ASSERT_TRUE(cases.is_array()) << "cannot read " QUILLABRONT_TESTDATA_DIR "/urltestdata.json";

    int total = 0;
    int passed = 0;
    int unsupported = 0;
    for (const nlohmann::json& c : cases) {
        if (!c.is_object()) continue; // section comments
        ++total;
        const std::string input = c["input"].get<std::string>();
        const bool expect_failure = c.value("failure", false);
        SCOPED_TRACE("input \"" + input + "\" base " + c["base"].dump());

        std::optional<url> base;
        if (!c["base"].is_null()) {
            auto parsed_base = url::parse(c["base"].get<std::string>());
            if (!parsed_base) {
                // Only acceptable when the case expects failure anyway.
                EXPECT_TRUE(expect_failure) << "base does not parse: " << parsed_base.error_value().message;
                if (expect_failure) ++passed;
                continue;
            }
            base = *parsed_base;
        }

        const auto parsed = url::parse(input, base ? &*base : nullptr);
        if (!parsed && is_unsupported_domain(parsed.error_value())) {
            // The one stated exception: hosts needing IDNA mappings outside the supported
            // subset. They must at least involve a non-ASCII or Punycode host.
            ++unsupported;
            const bool idna_input = std::any_of(input.begin(), input.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80 || ch == '%'; }) ||
                                    input.find("xn--") != std::string::npos || input.find("XN--") != std::string::npos;
            EXPECT_TRUE(idna_input) << "reported as an unsupported domain without any internationalized host";
            continue;
        }
        if (expect_failure) {
            EXPECT_FALSE(parsed.has_value()) << "expected failure, got " << parsed->href();
            if (!parsed) ++passed;
            continue;
        }
        if (!parsed) {
            ADD_FAILURE() << "expected " << c["href"] << ", got error: " << parsed.error_value().message;
            continue;
        }
        const std::string diff = mismatches(*parsed, c);
        EXPECT_EQ(diff, "");
        if (diff.empty()) ++passed;
    }
    std::cout << "WPT URL test data: " << passed << " of " << total << " cases pass, " << unsupported
              << " unsupported (internationalized domains outside the mapped subset), "
              << (total - passed - unsupported) << " fail\n";
    EXPECT_EQ(total, 601);
    EXPECT_EQ(passed + unsupported, total);
}

struct parse_case {
    const char* input;
    const char* base;  // nullptr: absolute
    const char* href;  // nullptr: must fail
    const char* origin;
};

void check_parse_cases(const std::vector<parse_case>& cases) {
    for (const parse_case& c : cases) {
        SCOPED_TRACE(c.input);
        std::optional<url> base;
        if (c.base != nullptr) {
            auto parsed_base = url::parse(c.base);
            ASSERT_TRUE(parsed_base.has_value()) << c.base;
            base = *parsed_base;
        }
        const auto parsed = url::parse(c.input, base ? &*base : nullptr);
        if (c.href == nullptr) {
            ASSERT_FALSE(parsed.has_value()) << parsed->href();
            EXPECT_EQ(parsed.error_value().code, shell::error_code::invalid_input);
            EXPECT_FALSE(parsed.error_value().message.empty());
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << parsed.error_value().message;
        EXPECT_EQ(parsed->href(), c.href);
        if (c.origin != nullptr) {
            EXPECT_EQ(parsed->origin(), c.origin);
        }
        // Serializing and parsing again gives the same URL.
        const auto again = url::parse(parsed->href());
        ASSERT_TRUE(again.has_value()) << again.error_value().message;
        EXPECT_EQ(again->href(), parsed->href());
    }
}

TEST(UrlParse, GameSiteAddresses) {
    check_parse_cases({
        {"https://play.quillabront.com/", nullptr, "https://play.quillabront.com/", "https://play.quillabront.com"},
        {"HTTPS://Play.Quillabront.COM", nullptr, "https://play.quillabront.com/", "https://play.quillabront.com"},
        {"https://play.quillabront.com:443/room/ABCD?x=1#top", nullptr,
         "https://play.quillabront.com/room/ABCD?x=1#top", "https://play.quillabront.com"},
        {"https://play.quillabront.com:8443/", nullptr, "https://play.quillabront.com:8443/",
         "https://play.quillabront.com:8443"},
        {"/lobby/../room/./1", "https://play.quillabront.com/a/b", "https://play.quillabront.com/room/1", nullptr},
        {"//other.example/x", "https://play.quillabront.com/", "https://other.example/x", "https://other.example"},
        {"?q=1", "https://play.quillabront.com/p?old#f", "https://play.quillabront.com/p?q=1", nullptr},
        {"https://play.quillabront.com:65536/", nullptr, nullptr, nullptr},
        {"https:///", nullptr, nullptr, nullptr},
        {"room/1", nullptr, nullptr, nullptr},
        {"", nullptr, nullptr, nullptr},
    });
}

TEST(UrlParse, IllFormedUtf8BecomesReplacementCharacters) {
    check_parse_cases({
        {"https://x/\xFF", nullptr, "https://x/%EF%BF%BD", nullptr},
        {"https://x/\xC3", nullptr, "https://x/%EF%BF%BD", nullptr},
        {"https://x/\xE2\x82?\xED\xA0\x80", nullptr, "https://x/%EF%BF%BD?%EF%BF%BD%EF%BF%BD%EF%BF%BD", nullptr},
        {"https://x/#\xF4\x90\x80\x80", nullptr, "https://x/#%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD", nullptr},
        {"sc://\xFF/", nullptr, "sc://%EF%BF%BD/", nullptr},
        {"https://\xFF/", nullptr, nullptr, nullptr},
        {"https://a%FFb/", nullptr, nullptr, nullptr},
        {"\xC0\xAF", "https://x/", "https://x/%EF%BF%BD%EF%BF%BD", nullptr},
    });
}

TEST(UrlOrigin, SameOriginIsSchemeHostAndPort) {
    struct origin_case {
        const char* a;
        const char* b;
        bool same;
    };
    const origin_case cases[] = {
        {"https://play.quillabront.com/", "https://play.quillabront.com/any/path?q#f", true},
        {"https://play.quillabront.com/", "https://play.quillabront.com:443/", true},
        {"https://play.quillabront.com/", "https://PLAY.quillabront.com/", true},
        {"https://play.quillabront.com/", "http://play.quillabront.com/", false},
        {"https://play.quillabront.com/", "https://play.quillabront.com:8443/", false},
        {"https://play.quillabront.com/", "https://sub.play.quillabront.com/", false},
        {"https://play.quillabront.com/", "https://quillabront.com/", false},
        {"https://play.quillabront.com/", "blob:https://play.quillabront.com/uuid", true},
        {"file:///C:/game/index.html", "file:///C:/game/index.html", false}, // opaque origins
        {"data:text/html,x", "data:text/html,x", false},
        {"sc://host/", "sc://host/", false},
    };
    for (const origin_case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const auto a = url::parse(c.a);
        const auto b = url::parse(c.b);
        ASSERT_TRUE(a.has_value() && b.has_value());
        EXPECT_EQ(a->same_origin(*b), c.same);
        EXPECT_EQ(b->same_origin(*a), c.same);
    }
}

TEST(UrlIdna, SupportedDomainsMapToPunycode) {
    // Expected values from UTS #46 ToASCII (non-transitional, no STD3 rules).
    const std::pair<const char*, const char*> cases[] = {
        {"\xC3\x89" "COLE.fr", "xn--cole-9oa.fr"},
        {"3\xE5\xB9\xB4" "B\xE7\xB5\x84\xE9\x87\x91\xE5\x85\xAB\xE5\x85\x88\xE7\x94\x9F.jp", "xn--3b-ww4c5e180e575a65lsy2b.jp"},
        {"b\xC3\xBC" "cher.example", "xn--bcher-kva.example"},
        {"\xCF\x80\xCE\xB1\xCF\x81\xCE\xAC\xCE\xB4\xCE\xB5\xCE\xB9\xCE\xB3\xCE\xBC\xCE\xB1.\xCE\xB4\xCE\xBF\xCE\xBA\xCE\xB9\xCE\xBC\xCE\xAE",
         "xn--hxajbheg2az3al.xn--jxalpdlp"},
        {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84", "xn--e1afmkfd.xn--p1ai"},
        {"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3\xE3\x80\x82" "com", "abc.com"},
        {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4.kr", "xn--3e0bk47br7k.kr"},
        {"\xE3\x82\x8F\xE3\x81\x8B\xE3\x82\x8A\xE3\x82\x84\xE3\x81\x99\xE3\x81\x84.jp", "xn--n8jn6bvk3a2a.jp"},
        {"stra\xC3\x9F" "e.de", "xn--strae-oqa.de"},
        {"xn--strae-oqa.de", "xn--strae-oqa.de"},
        {"XN--BCHER-KVA.example", "xn--bcher-kva.example"},
        {"a\xC2\xAD" "b.com", "ab.com"},                 // soft hyphen is ignored
        {"%C3%A9cole.fr", "xn--cole-9oa.fr"},            // percent-decoded first
        {"\xE2\x98\x83.net", "xn--n3h.net"},              // symbols are valid in URLs
        {"xn--ls8h.la", "xn--ls8h.la"},
    };
    for (const auto& [host, expected] : cases) {
        SCOPED_TRACE(host);
        const auto parsed = url::parse(std::string("https://") + host + "/");
        ASSERT_TRUE(parsed.has_value()) << parsed.error_value().message;
        EXPECT_EQ(parsed->hostname(), expected);
    }
}

TEST(UrlIdna, InvalidDomainsFail) {
    const char* cases[] = {
        "xn--a.com",                   // decodes to U+0080, a control
        "xn--.com",                    // empty Punycode
        "xn--abc-.com",                // decodes to ASCII only
        "xn--zzzzzzzzzzzzzzzzzzzz.com", // overflows
        "xn--ab-.xn--.com",
        "xn--bcher-kva\xC3\xA9.com",   // non-ASCII inside a Punycode label
        "\xC2\xAD",                    // maps to the empty domain
        "a\xEF\xBF\xBD" "b.com",       // U+FFFD is disallowed
        "a\xEE\x80\x80.com",           // private use
        "a\xE3\x80\x80" "b.com",       // ideographic space maps to a space
    };
    for (const char* host : cases) {
        SCOPED_TRACE(host);
        const auto parsed = url::parse(std::string("https://") + host + "/");
        ASSERT_FALSE(parsed.has_value()) << parsed->href();
        EXPECT_FALSE(is_unsupported_domain(parsed.error_value())) << parsed.error_value().message;
    }
}

TEST(UrlIdna, DomainsOutsideTheSubsetFailWithTheUnsupportedError) {
    const char* cases[] = {
        "\xC7\x85.com",                          // U+01C5, Latin Extended-B
        "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A.com",  // Arabic: needs the bidi rule
        "a\xCC\x81.com",                          // combining acute: needs normalization
        "a\xE2\x80\x8D" "b.com",                  // zero-width joiner: needs joiner context
        "\xF0\x9F\x9A\x80.com",                   // U+1F680, transport symbols
        "xn--158h.com",                           // Punycode for that rocket
    };
    for (const char* host : cases) {
        SCOPED_TRACE(host);
        const auto parsed = url::parse(std::string("https://") + host + "/");
        ASSERT_FALSE(parsed.has_value()) << parsed->href();
        EXPECT_TRUE(is_unsupported_domain(parsed.error_value())) << parsed.error_value().message;
        // Opaque hosts of non-special schemes are never mapped, so they still parse.
        EXPECT_TRUE(url::parse(std::string("sc://") + host + "/").has_value());
    }
}

} // namespace
