// The offline page: its texts, the retry schedule, the page filled in from the real
// template, and why its base address keeps it away from every built-in command.

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <set>

#include "common/base64.hpp"
#include "page_policy/offline_page.hpp"
#include "page_policy/page_template.hpp"
#include "test_app.hpp"

namespace {

using nlohmann::json;
using shell::unreachable_reason;
using namespace std::chrono_literals;

constexpr unreachable_reason all_reasons[] = {unreachable_reason::name_not_resolved,
                                               unreachable_reason::connection_refused, unreachable_reason::tls_problem,
                                               unreachable_reason::offline, unreachable_reason::server_unreachable,
                                               unreachable_reason::other};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string& page_template() {
    static const std::string text = read_file(QUILLABRONT_SOURCE_DIR "/shell/pages/offline.html");
    return text;
}

const std::string& artwork() {
    static const std::string png = read_file(QUILLABRONT_SOURCE_DIR "/icons/128x128.png");
    return png;
}

// The reason as it appears in the page: the apostrophes are escaped.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) out += c == '\'' ? std::string("&#39;") : std::string(1, c);
    return out;
}

TEST(OfflinePage, RetriesWaitLongerAfterEachFailureUpToThirtySeconds) {
    const std::pair<unsigned, std::chrono::seconds> rows[] = {
        {1, 2s}, {2, 4s}, {3, 8s}, {4, 16s}, {5, 30s}, {6, 30s}, {7, 30s}, {64, 30s}, {UINT_MAX, 30s},
        {0, 2s},  // not a failure count the backends pass; it still gets the shortest wait
    };
    for (const auto& [failures, delay] : rows) EXPECT_EQ(shell::offline_retry_delay(failures), delay) << failures;
}

TEST(OfflinePage, EachReasonHasItsOwnPlainSentence) {
    std::set<std::string_view> seen;
    for (const auto reason : all_reasons) {
        const auto text = shell::unreachable_reason_text(reason);
        EXPECT_GT(text.size(), 20u);
        EXPECT_TRUE(text.ends_with(".")) << text;
        EXPECT_TRUE(seen.insert(text).second) << "said twice: " << text;
    }
    // A value outside the enumeration reads as the general failure, not as garbage.
    EXPECT_EQ(shell::unreachable_reason_text(static_cast<unreachable_reason>(99)),
              shell::unreachable_reason_text(unreachable_reason::other));
}

TEST(OfflinePage, TheCompiledInTemplateFillsInEveryField) {
    for (const auto reason : all_reasons) {
        const auto page = shell::render_offline_page(
            page_template(), {reason, "https://play.quillabront.com/", 16s, artwork()});
        ASSERT_TRUE(page) << page.error_value().message;
        EXPECT_NE(page->find("<title>Can't reach the game right now</title>"), std::string::npos);
        EXPECT_NE(page->find("<h1>Can't reach the game right now</h1>"), std::string::npos);
        // Its own reason, and no other.
        for (const auto other : all_reasons)
            EXPECT_EQ(page->find(escaped(shell::unreachable_reason_text(other))) != std::string::npos, other == reason);
        EXPECT_NE(page->find("<a class=\"button retry\" href=\"https://play.quillabront.com/\">Retry</a>"),
                  std::string::npos);
        EXPECT_NE(page->find("<style>" + std::string(shell::page_style) + "</style>"), std::string::npos);
        EXPECT_NE(page->find("data-seconds=\"16\""), std::string::npos);
        EXPECT_NE(page->find("<img src=\"data:image/png;base64," + shell::base64_encode(artwork()) + "\""),
                  std::string::npos);
        EXPECT_EQ(page->find("{{"), std::string::npos);
    }
}

TEST(OfflinePage, TheTemplateAndItsStyleAskNothingOfTheHostOrTheNetwork) {
    for (const std::string_view text : {std::string_view(page_template()), shell::page_style})
        for (const char* word : {"__SHELL__", "invoke", "fetch", "XMLHttpRequest", "WebSocket", "sendBeacon",
                                 "postMessage", "localStorage", "cookie", "http://", "https://", "<link", "<iframe",
                                 "@import", "url("})
            EXPECT_EQ(text.find(word), std::string::npos) << "the page mentions " << word;
}

TEST(OfflinePage, FieldValuesAreEscaped) {
    const auto page = shell::render_offline_page(
        "<a href=\"{{game_address}}\" data-s=\"{{retry_seconds}}\">{{reason}}</a>",
        {unreachable_reason::other, "https://example.org/?a=1&b='x'\"><script>alert(1)</script>", 30s, ""});
    ASSERT_TRUE(page) << page.error_value().message;
    EXPECT_EQ(*page,
              "<a href=\"https://example.org/?a=1&amp;b=&#39;x&#39;&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\" "
              "data-s=\"30\">The connection to the game failed.</a>");
}

TEST(OfflinePage, TemplatesWithUnknownOrUnclosedFieldsAreRefused) {
    const shell::offline_page_facts facts{unreachable_reason::other, "https://play.quillabront.com/", 2s, "png"};
    struct row {
        const char* page_template;
        const char* error;  // null: renders
        const char* rendered;
    };
    const row rows[] = {
        {"<p>{{reason}}</p>", nullptr, "<p>The connection to the game failed.</p>"},
        {"{{retry_seconds}}{{retry_seconds}}", nullptr, "22"},
        {"{{artwork}}", nullptr, "data:image/png;base64,cG5n"},
        {"no fields } at {all}}", nullptr, "no fields } at {all}}"},
        {"", nullptr, ""},
        {"<p>{{Reason}}</p>", "the offline page names an unknown field \"{{Reason}}\"", nullptr},
        {"{{ reason }}", "the offline page names an unknown field \"{{ reason }}\"", nullptr},
        {"{{}}", "the offline page names an unknown field \"{{}}\"", nullptr},
        {"<p>{{reason</p>", "the offline page has a \"{{\" that is never closed", nullptr},
        {"{{reason}} then {{", "the offline page has a \"{{\" that is never closed", nullptr},
    };
    for (const auto& r : rows) {
        const auto page = shell::render_offline_page(r.page_template, facts);
        if (r.error) {
            ASSERT_FALSE(page) << r.page_template;
            EXPECT_EQ(page.error_value().code, shell::error_code::invalid_input);
            EXPECT_EQ(page.error_value().message, r.error);
        } else {
            ASSERT_TRUE(page) << r.page_template << ": " << page.error_value().message;
            EXPECT_EQ(*page, r.rendered);
        }
    }
}

// The engine reports a document's origin, not its address; a document under the
// offline page's base has an opaque origin. Granted commands are refused from there,
// while the same calls from the game are let through.
TEST(OfflinePage, ItsBaseLeavesThePageNoBuiltInCommand) {
    const auto base = shell::url::parse(shell::offline_page_base);
    ASSERT_TRUE(base);
    const std::string page_origin = base->origin();
    EXPECT_EQ(page_origin, "null");

    shell::testing::test_app app;
    std::vector<std::string> granted;
    for (const auto& [command, grants] : app.ctx.permissions.grants) granted.push_back(command);
    ASSERT_FALSE(granted.empty());

    const auto run = shell::testing::run_test_app(std::move(app), [&](shell::testing::fake_backend& b) {
        for (const auto& command : granted) {
            const auto from_page = json::parse(b.call("main", page_origin, json{{"id", 1}, {"cmd", command}}.dump()));
            EXPECT_EQ(from_page.at("ok"), false) << command;
            EXPECT_EQ(from_page.value("error", ""), "Command " + command + " not allowed by ACL");
            const auto from_game =
                json::parse(b.call("main", "https://play.quillabront.com", json{{"id", 2}, {"cmd", command}}.dump()));
            EXPECT_NE(from_game.value("error", ""), "Command " + command + " not allowed by ACL") << command;
        }
    });
    EXPECT_EQ(run.failure(), "");
}

} // namespace
