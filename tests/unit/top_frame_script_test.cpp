// A top-document-only script on an engine that runs document scripts in every frame: the
// text unchanged but for the frame guard after its directive prologue.

#include <gtest/gtest.h>

#include <string>

#include "page_policy/top_frame_script.hpp"

namespace {

TEST(TopFrameScript, WhereTheDirectivePrologueEnds) {
    struct row {
        const char* source;
        shell::prologue_end end;
    };
    const row rows[] = {
        {"\"use strict\";\nlet a = 1;", {13, false}},
        {"'use strict'; 'another'; f();", {24, false}},
        {"\"use strict\"\nlet a = 1;", {12, true}},
        {"// a comment\n/* and one */ \"use strict\" ; x", {41, false}},
        {"\"use strict\"", {12, true}},
        {"\"use strict\"\n\"second\"\nclass A {}", {21, true}},
        {"\"use strict\"\n++count;", {12, true}},
        {"\"use strict\"\n{ let a; }", {12, true}},
        {"\"a \\\" b\"; x", {9, false}},
        // No directive: the literal carries on into an expression, or none is there.
        {"\"use strict\"\n(function () {})();", {0, false}},
        {"\"use strict\"\n[1].forEach(f);", {0, false}},
        {"\"use strict\"\n.length;", {0, false}},
        {"\"use strict\"\ninstanceof X;", {0, false}},
        {"\"use strict\" + x;", {0, false}},
        {"\"use strict\" x", {0, false}},
        {"let a = \"use strict\";", {0, false}},
        {"(function () { \"use strict\"; })();", {0, false}},
        {"", {0, false}},
        {"\"never closed", {0, false}},
        {"/* never closed \"use strict\";", {0, false}},
        // One kept, the next no directive.
        {"\"use strict\"; \"x\" + y;", {13, false}},
    };
    for (const auto& r : rows) {
        const auto end = shell::directive_prologue_end(r.source);
        EXPECT_EQ(end.offset, r.end.offset) << r.source;
        EXPECT_EQ(end.needs_semicolon, r.end.needs_semicolon) << r.source;
    }
}

TEST(TopFrameScript, TheGuardGoesAfterThePrologueOnItsLine) {
    const std::string guard(shell::top_frame_guard);
    const std::pair<std::string, std::string> rows[] = {
        {"\"use strict\";\nlet a = 1;", "\"use strict\"; " + guard + "\nlet a = 1;"},
        {"\"use strict\"\nlet a = 1;", "\"use strict\"; " + guard + "\nlet a = 1;"},
        {"let a = 1;\nclass B {}", guard + " let a = 1;\nclass B {}"},
        {"(function () {\n  \"use strict\";\n})();", guard + " (function () {\n  \"use strict\";\n})();"},
        {"", guard + " "},
    };
    for (const auto& [source, script] : rows) EXPECT_EQ(shell::top_frame_only_script(source), script) << source;
    // The guard declares nothing of the document's and needs no eval.
    EXPECT_EQ(guard.find("var "), std::string::npos);
    EXPECT_EQ(guard.find("eval"), std::string::npos);
    EXPECT_EQ(guard.find('\n'), std::string::npos) << "line numbers stay";
}

} // namespace
