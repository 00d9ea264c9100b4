// The page shown when recovery gives up: one sentence for each failure, the real
// template filled in, a Reload link to the game, and nothing asked of the host.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "common/base64.hpp"
#include "page_policy/gave_up_page.hpp"
#include "page_policy/page_template.hpp"

namespace {

using shell::page_failure;

// Kept by hand: a new page_failure value is tested only once it is added here.
constexpr page_failure all_failures[] = {page_failure::crashed, page_failure::hung, page_failure::browser_lost};

// Binary mode keeps line ends as they are, since the result is compared byte for byte. An
// unreadable file fails the test and yields an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sentence as it appears in the page: the apostrophes are escaped.
std::string escaped(std::string_view text) {
    // Only apostrophes are handled. A sentence that gained '&' or '<' would need its entity here
    // as well, or the search in the page would miss it.
    std::string out;
    for (const char c : text) out += c == '\'' ? std::string("&#39;") : std::string(1, c);
    return out;
}

TEST(GaveUpPage, EachFailureSaysWhatHappenedSeveralTimesInAMinute) {
    std::set<std::string_view> seen;
    for (const auto failure : all_failures) {
        const auto text = shell::gave_up_text(failure);
        EXPECT_TRUE(text.starts_with("The game")) << text;
        EXPECT_TRUE(text.ends_with("several times in a minute.")) << text;
        EXPECT_TRUE(seen.insert(text).second) << "said twice: " << text;
    }
    EXPECT_NE(shell::gave_up_text(page_failure::crashed).find("crashed"), std::string_view::npos);
    EXPECT_NE(shell::gave_up_text(page_failure::hung).find("stopped responding"), std::string_view::npos);
    // A value outside the enumeration still gets a usable sentence, one that names no cause.
    EXPECT_EQ(shell::gave_up_text(static_cast<page_failure>(42)), "The game failed several times in a minute.");
}

TEST(GaveUpPage, TheCompiledInTemplateIsTheSourceAndFillsInEveryField) {
    // Compares the compiled-in text with the file in the source tree, so a build that is behind an
    // edited page fails here.
    EXPECT_EQ(shell::gave_up_page_template, read_file(QUILLABRONT_SOURCE_DIR "/shell/pages/gave_up.html"));
    EXPECT_EQ(shell::page_style, read_file(QUILLABRONT_SOURCE_DIR "/shell/pages/page_style.css"));
    const auto png = read_file(QUILLABRONT_SOURCE_DIR "/icons/128x128.png");
    for (const auto failure : all_failures) {
        // The address holds an '&', which must appear as "&amp;" in the link checked below.
        const auto page = shell::render_gave_up_page(shell::gave_up_page_template,
                                                     {failure, "https://play.quillabront.com/?world=2&x=1", png});
        ASSERT_TRUE(page) << page.error_value().message;
        EXPECT_NE(page->find("<h1>The game keeps stopping</h1>"), std::string::npos);
        // The page must hold the sentence of its own failure and neither of the others, so a wrong
        // or an additional sentence fails.
        for (const auto other : all_failures)
            EXPECT_EQ(page->find(escaped(shell::gave_up_text(other))) != std::string::npos, other == failure);
        EXPECT_NE(
            page->find("<a class=\"button reload\" href=\"https://play.quillabront.com/?world=2&amp;x=1\">Reload</a>"),
            std::string::npos);
        EXPECT_NE(page->find("<style>" + std::string(shell::page_style) + "</style>"), std::string::npos);
        EXPECT_NE(page->find("F5"), std::string::npos);
        EXPECT_NE(page->find("<img src=\"data:image/png;base64," + shell::base64_encode(png) + "\""), std::string::npos);
        // No opening braces may remain, which would mean a field was left unfilled.
        EXPECT_EQ(page->find("{{"), std::string::npos);
    }
}

TEST(GaveUpPage, TheTemplateAndItsStyleAskNothingOfTheHostOrTheNetwork) {
    for (const std::string_view text : {shell::gave_up_page_template, shell::page_style})
        for (const char* word : {"__SHELL__", "invoke", "fetch", "XMLHttpRequest", "WebSocket", "sendBeacon",
                                 "postMessage", "localStorage", "cookie", "http://", "https://", "<link", "<iframe",
                                 "@import", "url("})
            EXPECT_EQ(text.find(word), std::string_view::npos) << "the page mentions " << word;
}

TEST(GaveUpPage, BrokenTemplatesAreRefusedAndValuesEscaped) {
    struct row {
        const char* page_template;
        const char* error;  // null: renders as `rendered`
        const char* rendered;
    };
    const row rows[] = {
        {"<a href=\"{{game_address}}\">{{what}}</a>", nullptr,
         "<a href=\"https://x.test/&quot;&gt;&lt;b&gt;\">The game crashed several times in a minute.</a>"},
        {"{{reason}}", "the gave-up page names an unknown field \"{{reason}}\"", nullptr},
        {"{{what", "the gave-up page has a \"{{\" that is never closed", nullptr},
    };
    for (const auto& r : rows) {
        // The address contains a quote and angle brackets, which would end the href attribute
        // early if copied as they are. The first row expects them as &quot;, &gt; and &lt;. The
        // other two rows must give an error and no page: one names a field that does not exist,
        // the other never closes its braces.
        const auto page = shell::render_gave_up_page(r.page_template, {page_failure::crashed, "https://x.test/\"><b>", ""});
        if (r.error) {
            ASSERT_FALSE(page) << r.page_template;
            EXPECT_EQ(page.error_value().message, r.error);
        } else {
            ASSERT_TRUE(page) << page.error_value().message;
            EXPECT_EQ(*page, r.rendered);
        }
    }
}

} // namespace
