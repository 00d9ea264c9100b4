// The one-running-instance rule: who is asked, and when a start ends.

#include <gtest/gtest.h>

#include "loop/instance_claim.hpp"

namespace {

using shell::instance_outcome;
using shell::name_claim;

TEST(InstanceClaim, OnlyAHolderThatAnsweredEndsTheStart) {
    struct claim_case {
        const char* name;
        const char* instance_name;
        name_claim found;
        bool holder_answers;
        instance_outcome expected;
        int takes;
        int asks;
    };
    const claim_case cases[] = {
        {"rule off", "", name_claim::held_by_another, true, instance_outcome::run, 0, 0},
        {"first instance", "app", name_claim::taken, true, instance_outcome::run, 1, 0},
        {"system refused the name", "app", name_claim::unavailable, true, instance_outcome::run, 1, 0},
        {"holder came forward", "app", name_claim::held_by_another, true, instance_outcome::handed_over, 1, 1},
        {"holder hung or starting", "app", name_claim::held_by_another, false, instance_outcome::run, 1, 1},
    };
    for (const auto& c : cases) {
        int takes = 0;
        int asks = 0;
        const auto outcome = shell::claim_instance(
            c.instance_name,
            [&] {
                ++takes;
                return c.found;
            },
            [&] {
                ++asks;
                return c.holder_answers;
            });
        EXPECT_EQ(outcome, c.expected) << c.name;
        EXPECT_EQ(takes, c.takes) << c.name;
        EXPECT_EQ(asks, c.asks) << c.name;
    }
}

} // namespace
