// The limit on automatic reloads after crashes: three within any minute.

#include <gtest/gtest.h>

#include <chrono>

#include "page_policy/reload_budget.hpp"

namespace {

using shell::reload_budget;
using namespace std::chrono_literals;

TEST(ReloadBudget, AllowsThreeReloadsAMinuteThenRefusesUntilTheOldestIsAMinuteOld) {
    reload_budget budget;
    const auto start = reload_budget::clock::time_point{} + 1h;
    EXPECT_TRUE(budget.take(start));
    EXPECT_TRUE(budget.take(start + 10s));
    EXPECT_TRUE(budget.take(start + 20s));
    EXPECT_FALSE(budget.take(start + 30s));
    // A refusal is not counted: the first reload still drops out at the minute.
    EXPECT_FALSE(budget.take(start + 59s));
    EXPECT_TRUE(budget.take(start + 60s));
    EXPECT_FALSE(budget.take(start + 61s));
    EXPECT_TRUE(budget.take(start + 70s));
}

TEST(ReloadBudget, CrashesSpreadOutAreAlwaysReloaded) {
    reload_budget budget;
    const auto start = reload_budget::clock::time_point{} + 1h;
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(budget.take(start + i * 25s)) << i;
}

} // namespace
