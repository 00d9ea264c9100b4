// The outside-link throttle: one browser window for a flood of addresses.

#include <gtest/gtest.h>

#include <chrono>

#include "page_policy/link_throttle.hpp"

namespace {

using namespace std::chrono_literals;
using shell::link_throttle;

TEST(LinkThrottle, AnAddressWithinASecondOfTheLastOpenedIsDropped) {
    struct row {
        std::chrono::milliseconds asked_at;  // since the first request
        bool opens;
    };
    // Dropped requests do not move the second on: only an opened one does.
    const row rows[] = {{0ms, true},     {1ms, false},    {500ms, false}, {999ms, false}, {1000ms, true},
                        {1500ms, false}, {1999ms, false}, {2000ms, true}, {5000ms, true}, {5000ms, false},
                        // A time before the last one opened (a clock set back) is within the gap.
                        {4000ms, false}, {6000ms, true}};
    link_throttle throttle;
    const auto start = link_throttle::clock::time_point{} + 100h;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.asked_at.count());
        EXPECT_EQ(throttle.may_open(start + r.asked_at), r.opens);
    }
}

TEST(LinkThrottle, EachWindowHasItsOwn) {
    const auto now = link_throttle::clock::time_point{} + 100h;
    link_throttle first, second;
    EXPECT_TRUE(first.may_open(now));
    EXPECT_TRUE(second.may_open(now + 10ms));
    EXPECT_FALSE(first.may_open(now + 20ms));
    EXPECT_FALSE(second.may_open(now + 30ms));
}

} // namespace
