// Lone UTF-16 surrogate escapes in page JSON: rewritten as U+FFFD's escape before the
// parser sees them, with every other byte (valid pairs, other escapes, broken text) kept.

#include <gtest/gtest.h>

#include "bridge/lone_surrogates.hpp"
#include "bridge/protocol.hpp"

namespace {

using shell::bridge::with_lone_surrogates_replaced;

TEST(LoneSurrogates, OnlyLoneEscapesInsideStringsAreRewritten) {
    const struct {
        const char* what;
        const char* text;
        const char* expected;  // nullptr: nothing to rewrite
    } cases[] = {
        {"a lone high half", R"(["hi \ud83d"])", R"(["hi \ufffd"])"},
        {"a lone high half in capitals", R"(["\uD83D!"])", R"(["\ufffd!"])"},
        {"a lone low half", R"(["\ude00x"])", R"(["\ufffdx"])"},
        {"a high half before a plain character", R"(["\ud83dA"])", R"(["\ufffdA"])"},
        {"a reversed pair", R"(["\ude00\ud83d"])", R"(["\ufffd\ufffd"])"},
        {"two highs before a low: the second pairs", R"(["\ud83d\ud83d\ude00"])", R"(["\ufffd\ud83d\ude00"])"},
        {"a high half before another escape", R"(["\ud83d\n"])", R"(["\ufffd\n"])"},
        {"a high half at the end of a key", R"({"\ud83d": 1})", R"({"\ufffd": 1})"},
        {"the boundaries of the range", R"(["\ud7ff\ud800\udbff\udc00\udfff\ue000"])",
         R"(["\ud7ff\ufffd\udbff\udc00\ufffd\ue000"])"},
        {"a valid pair", R"(["\ud83d\ude00"])", nullptr},
        {"an escaped backslash before u", R"(["\\ud83d"])", nullptr},
        {"an escaped quote keeps the string open", R"(["\" \ud83d"])", R"(["\" \ufffd"])"},
        {"other escapes", R"(["\u00e9\t\/\"\\"])", nullptr},
        {"raw text outside strings is not touched", R"(\ud83d ["x"])", nullptr},
        {"a broken escape stays for the parser to report", R"(["\ud8"])", nullptr},
        {"a backslash at the very end", "[\"\\", nullptr},
        {"no strings", "[1, 2, {}]", nullptr},
        {"empty", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rewritten = with_lone_surrogates_replaced(c.text);
        if (c.expected) {
            ASSERT_TRUE(rewritten.has_value());
            EXPECT_EQ(*rewritten, c.expected);
        } else {
            EXPECT_FALSE(rewritten.has_value()) << *rewritten;
        }
    }
}

TEST(LoneSurrogates, CallsCarryingThemAreReadWithReplacementCharacters) {
    const struct {
        const char* what;
        const char* body;
        const char* text;  // args.text as read, UTF-8
    } cases[] = {
        {"chat cut inside an emoji", R"({"id":1,"cmd":"plugin:event|emit","args":{"text":"hi \ud83d"}})", "hi \xEF\xBF\xBD"},
        {"a whole emoji", R"({"id":2,"cmd":"x","args":{"text":"\ud83d\ude00"}})", "\xF0\x9F\x98\x80"},
        {"both halves alone", R"({"id":3,"cmd":"x","args":{"text":"\ude00\ud83d"}})", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parsed = shell::bridge::parse_call(c.body);
        const auto* call = std::get_if<shell::bridge::call>(&parsed);
        ASSERT_NE(call, nullptr) << std::get<shell::bridge::malformed>(parsed).reason;
        EXPECT_EQ(call->args.at("text"), c.text);
    }
    // Text that was no JSON stays refused as such.
    const auto broken = shell::bridge::parse_call(R"({"id":4,"cmd":"x","args":{"text":"\ud8"}})");
    ASSERT_TRUE(std::holds_alternative<shell::bridge::malformed>(broken));
    EXPECT_EQ(std::get<shell::bridge::malformed>(broken).reason, "message is not valid JSON");
}

} // namespace
