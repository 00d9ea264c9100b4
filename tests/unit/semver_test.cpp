// Semantic version parsing, printing and precedence.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/semver.hpp"

namespace {

using shell::semver;

TEST(SemverParse, ValidVersionsKeepEveryPart) {
    struct valid_case {
        const char* text;
        std::uint64_t major, minor, patch;
        const char* pre_release;
        const char* build;
    };
    const valid_case cases[] = {
        {"0.7.6", 0, 7, 6, "", ""},
        {"0.0.0", 0, 0, 0, "", ""},
        {"1.2.3", 1, 2, 3, "", ""},
        {"10.20.30", 10, 20, 30, "", ""},
        {"1.0.0-alpha", 1, 0, 0, "alpha", ""},
        {"1.0.0-alpha.1", 1, 0, 0, "alpha.1", ""},
        {"1.0.0-0.3.7", 1, 0, 0, "0.3.7", ""},
        {"1.0.0-x.7.z.92", 1, 0, 0, "x.7.z.92", ""},
        {"1.0.0-x-y-z.--", 1, 0, 0, "x-y-z.--", ""},
        {"1.0.0-alpha+001", 1, 0, 0, "alpha", "001"},
        {"1.0.0+20130313144700", 1, 0, 0, "", "20130313144700"},
        {"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, "beta", "exp.sha.5114f85"},
        {"1.0.0+21AF26D3----117B344092BD", 1, 0, 0, "", "21AF26D3----117B344092BD"},
        {"1.0.0-0A.is.legal", 1, 0, 0, "0A.is.legal", ""},
        {"1.0.0-rc.1+build.1-x", 1, 0, 0, "rc.1", "build.1-x"},
        {"18446744073709551615.0.0", 18446744073709551615ull, 0, 0, "", ""},
    };
    for (const valid_case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = semver::parse(c.text);
        ASSERT_TRUE(v.has_value()) << v.error_value().message;
        EXPECT_EQ(v->major, c.major);
        EXPECT_EQ(v->minor, c.minor);
        EXPECT_EQ(v->patch, c.patch);
        EXPECT_EQ(v->pre_release, c.pre_release);
        EXPECT_EQ(v->build, c.build);
        EXPECT_EQ(v->to_string(), c.text);
    }
}

TEST(SemverParse, InvalidVersionsAreRejectedWithAReason) {
    const char* cases[] = {
        "", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "v1.2.3", " 1.2.3", "1.2.3 ", "1.2.3\n",
        "1.2.-3", "+1.2.3", "1.2.3-", "1.2.3+", "1.2.3-alpha..1", "1.2.3-01", "1.2.3-alpha.01", "1.2.3-al_pha",
        "1.2.3+build+more", "1.2.3+bu ild", "1.2.3-\xC3\xA9", "a.b.c", "1.2.x", "1..3", "-1.2.3",
        "18446744073709551616.0.0", "1.2.99999999999999999999", "1.2.3-+b",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const auto v = semver::parse(text);
        ASSERT_FALSE(v.has_value()) << v->to_string();
        EXPECT_EQ(v.error_value().code, shell::error_code::invalid_input);
        EXPECT_NE(v.error_value().message.find(text), std::string::npos) << v.error_value().message;
    }
}

TEST(SemverCompare, PrecedenceFollowsSemverOrdering) {
    // Each version ranks strictly below the next one.
    const std::vector<const char*> ascending = {
        "0.0.1",       "0.7.5",       "0.7.6-rc.1", "0.7.6",        "0.10.0",      "1.0.0-0",      "1.0.0-1",
        "1.0.0-2",     "1.0.0-10",    "1.0.0-99999999999999999999", "1.0.0-A",     "1.0.0-alpha", "1.0.0-alpha.1",
        "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0",  "1.0.1",
        "1.1.0",       "2.0.0",       "10.0.0",
    };
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            SCOPED_TRACE(std::string(ascending[i]) + " vs " + ascending[j]);
            const auto a = semver::parse(ascending[i]);
            const auto b = semver::parse(ascending[j]);
            ASSERT_TRUE(a.has_value() && b.has_value());
            const int want = i < j ? -1 : (i > j ? 1 : 0);
            EXPECT_EQ(compare(*a, *b), want);
        }
    }
}

TEST(SemverCompare, BuildMetadataDoesNotAffectPrecedence) {
    const std::pair<const char*, const char*> equal[] = {
        {"1.0.0+a", "1.0.0+b"},
        {"1.0.0-rc.1+build.5", "1.0.0-rc.1"},
        {"0.7.6+x", "0.7.6"},
    };
    for (const auto& [left, right] : equal) {
        SCOPED_TRACE(std::string(left) + " vs " + right);
        const auto a = semver::parse(left);
        const auto b = semver::parse(right);
        ASSERT_TRUE(a.has_value() && b.has_value());
        EXPECT_EQ(compare(*a, *b), 0);
        EXPECT_NE(a->to_string(), b->to_string()); // but the build is kept
    }
}

} // namespace
