// Glob patterns for window and web-view labels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/glob.hpp"

namespace {

using shell::glob_pattern;

struct glob_case {
    const char* pattern;
    std::vector<const char*> matching;
    std::vector<const char*> not_matching;
};

TEST(GlobMatch, Table) {
    const glob_case cases[] = {
        {"main", {"main"}, {"", "mai", "mainx", "xmain", "Main", "MAIN", "main ", "m*n"}},
        {"", {""}, {"a", " "}},
        {"*", {"", "main", "a/b", "settings-1", "\xC3\xA9"}, {}},
        {"main*", {"main", "main-2", "mainwindow"}, {"mai", "xmain"}},
        {"*-panel", {"-panel", "left-panel", "a-b-panel"}, {"panel", "left-panel2"}},
        {"a*b*c", {"abc", "aXbYc", "abbbc", "acbc", "abcbc"}, {"ab", "acb", "abcx"}},
        {"**", {"", "anything"}, {}},
        {"?", {"a", "\xC3\xA9", "?"}, {"", "ab"}},
        {"win-??", {"win-01", "win-ab"}, {"win-1", "win-123"}},
        {"[abc]", {"a", "b", "c"}, {"d", "", "ab", "A"}},
        {"[a-c]x", {"ax", "bx", "cx"}, {"dx", "x", "-x"}},
        {"[!a-c]", {"d", "-", "\xC3\xA9"}, {"a", "b", "c", ""}},
        {"[^0-9]*", {"a1", "x"}, {"1a", ""}},
        {"[]]", {"]"}, {"[", ""}},
        {"[!]]", {"a", "["}, {"]"}},
        {"[a-]", {"a", "-"}, {"b"}},
        {"[-a]", {"a", "-"}, {"b"}},
        {"[\\]x]", {"]", "x"}, {"\\"}},
        {"[\xC3\xA0-\xC3\xBF]", {"\xC3\xA9"}, {"e", "\xC3\x80"}},
        {"\\*", {"*"}, {"a", ""}},
        {"\\?\\[\\\\", {"?[\\"}, {"a[\\"}},
        {"a\\b", {"ab"}, {"a\\b"}},
        {"window-[0-9]", {"window-0", "window-7"}, {"window-", "window-10", "window-a"}},
    };
    for (const glob_case& c : cases) {
        SCOPED_TRACE(std::string("pattern \"") + c.pattern + "\"");
        const auto pattern = glob_pattern::parse(c.pattern);
        ASSERT_TRUE(pattern.has_value()) << pattern.error_value().message;
        EXPECT_EQ(pattern->text(), c.pattern);
        for (const char* text : c.matching) EXPECT_TRUE(pattern->matches(text)) << "should match \"" << text << "\"";
        for (const char* text : c.not_matching) EXPECT_FALSE(pattern->matches(text)) << "should not match \"" << text << "\"";
    }
}

TEST(GlobParse, MalformedPatternsAreRejected) {
    const char* cases[] = {"[", "[abc", "[!", "[]", "[!]", "main[", "a\\", "[a\\", "[z-a]", "[a-\\", "x[^"};
    for (const char* pattern : cases) {
        SCOPED_TRACE(pattern);
        const auto parsed = glob_pattern::parse(pattern);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error_value().code, shell::error_code::invalid_input);
        EXPECT_NE(parsed.error_value().message.find(pattern), std::string::npos) << parsed.error_value().message;
    }
}

TEST(GlobMatch, LongStarRunsFinish) {
    // Many stars over a long near-miss: the single backtrack point keeps this quadratic at worst.
    const auto pattern = glob_pattern::parse("*a*a*a*a*a*a*a*a*b");
    ASSERT_TRUE(pattern.has_value());
    EXPECT_FALSE(pattern->matches(std::string(200, 'a')));
    EXPECT_TRUE(pattern->matches(std::string(200, 'a') + "b"));
}

} // namespace
