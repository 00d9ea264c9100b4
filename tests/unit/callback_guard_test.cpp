// The loop's rules for native callbacks and threads, which every backend takes from the
// core: a callback that throws ends the loop and the first exception comes out of run();
// with no loop on the thread an exception ends the program with status 101 and one line;
// scripts and page answers from another thread reach the engine on the loop thread.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fake_backend.hpp"
#include "loop/callback_guard.hpp"
#include "shell/fatal.hpp"

namespace {

using shell::testing::fake_backend;

// Records page calls and answers them through a routine the test gives.
struct answering_callbacks : shell::backend_callbacks {
    std::function<void(shell::reply_sender)> answer;
    void on_page_message(shell::page_message, shell::reply_sender reply) override { answer(std::move(reply)); }
    void on_document_started(const std::string&) override {}
};

std::string message_of(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(CallbackGuard, AThrowingCallbackEndsTheLoopWith101AndRunRaisesTheFirstExceptionAgain) {
    fake_backend platform;
    std::vector<int> answers;
    platform.while_running = [&](fake_backend&) {
        shell::run_guarded([] { throw std::runtime_error("in a navigation decision"); });
        // The loop goes on to its end; later callbacks still run, and what they throw is dropped.
        answers.push_back(shell::guarded_answer(7, [] { return 1; }));
        answers.push_back(shell::guarded_answer(7, []() -> int { throw std::logic_error("in a failed load"); }));
    };
    std::exception_ptr thrown;
    try {
        platform.run([] {});
    } catch (...) {
        thrown = std::current_exception();
    }
    ASSERT_TRUE(thrown) << "run() returned although a callback threw";
    EXPECT_EQ(message_of(thrown), "in a navigation decision");
    EXPECT_EQ(platform.quit_status, shell::fatal_exit_status);
    EXPECT_EQ(answers, (std::vector<int>{1, 7}));
}

TEST(CallbackGuard, AfterTheLoopTheSameBackendRunsAgainWithNothingHeld) {
    fake_backend platform;
    platform.while_running = [](fake_backend&) { shell::run_guarded([] { throw std::runtime_error("first run"); }); };
    EXPECT_THROW(platform.run([] {}), std::runtime_error);
    platform.while_running = {};
    platform.quit_status.reset();
    EXPECT_EQ(platform.run([] {}), 0);
}

TEST(CallbackGuard, WithNoLoopOnTheThreadAnExceptionEndsTheProgramWith101AndOneLine) {
    EXPECT_EXIT(shell::run_guarded([] { throw std::runtime_error("in a crash handler"); }),
                testing::ExitedWithCode(101), "^error while running application: in a crash handler\n$");
    // A loop on another thread guards that thread only.
    EXPECT_EXIT(
        {
            fake_backend platform;
            platform.while_running = [](fake_backend&) {
                std::thread([] { shell::run_guarded([] { throw shell::fatal_error("off the loop"); }); }).join();
            };
            (void)platform.run([] {});
        },
        testing::ExitedWithCode(101), "^off the loop\n$");
}

TEST(LoopThread, ScriptsAndPageAnswersFromAnotherThreadReachTheEngineOnTheLoopThread) {
    fake_backend platform;
    answering_callbacks callbacks;
    platform.attach(&callbacks);
    std::thread::id loop_thread;
    std::thread::id other_thread;
    callbacks.answer = [&](shell::reply_sender reply) {
        reply("at once");
        std::thread([&, reply] {
            other_thread = std::this_thread::get_id();
            reply("later");
            platform.run_script("main", "window.late = true");
        }).join();
    };
    std::shared_ptr<const std::vector<std::string>> answers;
    platform.while_running = [&](fake_backend& p) {
        loop_thread = std::this_thread::get_id();
        p.run_script("main", "window.early = true");
        answers = p.deliver("main", "https://play.quillabront.com", "{}");
    };
    ASSERT_EQ(platform.run([] {}), 0);
    ASSERT_NE(other_thread, std::thread::id{});
    ASSERT_EQ(platform.scripts_run.size(), 2u);
    EXPECT_EQ(platform.scripts_run[0].script, "window.early = true");
    EXPECT_EQ(platform.scripts_run[1].script, "window.late = true");
    ASSERT_TRUE(answers);
    EXPECT_EQ(*answers, (std::vector<std::string>{"at once", "later"}));
    for (const auto& run : platform.scripts_run) EXPECT_EQ(run.thread, loop_thread) << run.script;
    EXPECT_EQ(platform.answer_threads, (std::vector<std::thread::id>{loop_thread, loop_thread}));
}

} // namespace
