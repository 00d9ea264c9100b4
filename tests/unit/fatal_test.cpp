// Fatal ends: whatever escapes start-up or the loop ends the process with status 101
// and exactly one line on stderr.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "shell/fatal.hpp"
#include "test_app.hpp"

namespace {

// Runs an application on a fake backend whose setup routine runs `inside`, within the loop.
int run_app_with_setup(const std::function<void()>& inside) {
    // Gives the status the run reported, or -1 if it reported none, so a run without a status
    // cannot pass for a normal end with 0. An exception thrown by `inside` is expected to come out
    // of this function, for run_program to handle.
    shell::testing::test_app app;
    app.setup = [inside](shell::app&) -> shell::result<void> {
        inside();
        return {};
    };
    const auto run = shell::testing::run_test_app(std::move(app));
    return run.status ? *run.status : -1;
}

TEST(RunProgram, AnyEscapingExceptionEndsWithStatus101AndOneLine) {
    struct row {
        const char* what;
        std::function<int()> program;
        const char* line;  // the whole of stderr
    };
    // Line breaks in a message must not split the one line of output. Each '\r' and each '\n'
    // becomes a space, so "second\r\nthird" ends up with two spaces between the words.
    const std::vector<row> rows = {
        {"the shell's fatal error", [] () -> int { throw shell::fatal_error("cannot open the display"); },
         "^cannot open the display\n$"},
        {"a standard exception", [] () -> int { throw std::runtime_error("boom"); },
         "^error while running application: boom\n$"},
        {"out of memory", [] () -> int { throw std::bad_alloc(); }, "^error while running application: out of memory\n$"},
        {"not an exception class", [] () -> int { throw 42; },
         "^error while running application: an exception of unknown type\n$"},
        {"a message of several lines", [] () -> int { throw std::logic_error("first\nsecond\r\nthird"); },
         "^error while running application: first second  third\n$"},
        {"a setup routine's exception, carried out of the loop",
         [] { return run_app_with_setup([] { throw std::out_of_range("map::at"); }); },
         "^error while running application: map::at\n$"},
        {"a fatal error inside the loop",
         [] { return run_app_with_setup([] { throw shell::fatal_error("invalid start address"); }); },
         "^invalid start address\n$"},
    };
    // EXPECT_EXIT runs the program in a child process, as run_program ends the process here
    // instead of returning. The anchors in each pattern make extra output before or after the line
    // a failure.
    for (const auto& r : rows)
        EXPECT_EXIT(shell::run_program(r.program), testing::ExitedWithCode(101), r.line) << r.what;
}

TEST(RunProgram, ANormalEndReturnsTheStatus) {
    EXPECT_EQ(shell::run_program([] { return 0; }), 0);
    // Nobody calls quit, so the fake loop ends with its default status 0, which has to pass
    // through unchanged.
    EXPECT_EQ(shell::run_program([] { return run_app_with_setup([] {}); }), 0);
}

} // namespace
