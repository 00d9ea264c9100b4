// Making a web view again after it failed: the waits between tries, the message once
// they run out, and the player's Retry.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "page_policy/rebuild_attempts.hpp"

namespace {

using namespace std::chrono_literals;
using shell::rebuild_attempts;
using wait = std::optional<std::chrono::milliseconds>;

TEST(RebuildAttempts, WaitsDoubleUntilTheMessageAndRetryOrSuccessStartsOver) {
    enum class step { fail, made, retry };
    struct row {
        const char* name;
        std::vector<step> steps;
        std::vector<wait> waits;  // the answer of each failure, in order
    };
    const row rows[] = {
        {"one failure, then a web view", {step::fail, step::made}, {1000ms}},
        {"four retries, then the message",
         {step::fail, step::fail, step::fail, step::fail, step::fail},
         {1000ms, 2000ms, 4000ms, 8000ms, std::nullopt}},
        {"past the message every failure is the message again",
         {step::fail, step::fail, step::fail, step::fail, step::fail, step::fail},
         {1000ms, 2000ms, 4000ms, 8000ms, std::nullopt, std::nullopt}},
        {"the player's Retry starts the waits again",
         {step::fail, step::fail, step::fail, step::fail, step::fail, step::retry, step::fail},
         {1000ms, 2000ms, 4000ms, 8000ms, std::nullopt, 1000ms}},
        {"a web view made starts the waits again",
         {step::fail, step::fail, step::made, step::fail}, {1000ms, 2000ms, 1000ms}},
    };
    for (const auto& r : rows) {
        rebuild_attempts attempts;
        std::vector<wait> waits;
        for (const auto s : r.steps) {
            switch (s) {
                case step::fail: waits.push_back(attempts.failed()); break;
                case step::made: attempts.succeeded(); break;
                case step::retry: attempts.player_retry(); break;
            }
        }
        EXPECT_EQ(waits, r.waits) << r.name;
    }
}

TEST(RebuildAttempts, TheMessageNamesItsRetry) {
    EXPECT_NE(shell::no_web_view_text.find(shell::retry_button_text), std::string_view::npos);
}

} // namespace
