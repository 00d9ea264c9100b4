// The GTK backend's engine callbacks run their bodies under the installed guard; with
// none installed, an escaping exception still ends the program with status 101 and one line.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "gtk_guard.hpp"

namespace {

// Catches as the backend's guard does, and records what it caught.
struct recording_guard {
    std::vector<std::string> caught;
    void install() {
        shell::gtk::set_callback_guard([this](const std::function<void()>& body) {
            try {
                body();
            } catch (const std::exception& e) {
                caught.push_back(e.what());
            }
        });
    }
    ~recording_guard() { shell::gtk::set_callback_guard({}); }
};

TEST(callback_guard, a_body_that_throws_is_caught_by_the_installed_guard_and_the_engine_gets_the_fallback) {
    recording_guard guard;
    guard.install();
    int ran = 0;
    shell::gtk::run_guarded([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    shell::gtk::run_guarded([] { throw std::runtime_error("in a navigation decision"); });
    EXPECT_EQ(shell::gtk::guarded_answer(7, [] { return 1; }), 1);
    EXPECT_EQ(shell::gtk::guarded_answer(7, []() -> int { throw std::runtime_error("in a failed load"); }), 7);
    EXPECT_EQ(guard.caught, (std::vector<std::string>{"in a navigation decision", "in a failed load"}));
}

TEST(callback_guard, with_no_guard_installed_an_exception_ends_the_program_with_101_and_one_line) {
    shell::gtk::set_callback_guard({});
    EXPECT_EXIT(shell::gtk::run_guarded([] { throw std::runtime_error("in a crash handler"); }),
                testing::ExitedWithCode(101), "^error while running application: in a crash handler\n$");
}

} // namespace
