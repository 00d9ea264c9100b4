// The rules every backend gets from the shared base: window labels that exist or do not,
// and window calls from a thread other than the event loop's.

#include <gtest/gtest.h>

#include <thread>

#include "fake_backend.hpp"

namespace {

using shell::testing::fake_backend;

shell::window_spec request_for(const std::string& label) {
    shell::window_spec request;
    request.description.label = label;
    request.description.inner_size = {800, 600};
    return request;
}

TEST(BackendChecks, ASecondWindowOfALabelIsRefusedAndTheFirstStays) {
    fake_backend platform;
    ASSERT_TRUE(platform.create_window(request_for("main")));
    platform.windows["main"].fullscreen = true;
    const auto again = platform.create_window(request_for("main"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error_value().code, shell::error_code::invalid_input);
    EXPECT_EQ(again.error_value().message, "a window labelled 'main' already exists");
    EXPECT_TRUE(platform.windows.at("main").fullscreen);
}

TEST(BackendChecks, EveryWindowCallRefusesALabelThatNamesNoWindow) {
    fake_backend platform;
    ASSERT_TRUE(platform.create_window(request_for("main")));
    const std::string expected = "no window labelled 'ghost'";
    const auto query = platform.is_fullscreen("ghost");
    const auto set = platform.set_fullscreen("ghost", true);
    const auto maximize = platform.set_maximized("ghost", true);
    const auto facts = platform.facts("ghost");
    for (const auto* failure : {query ? nullptr : &query.error_value(), set ? nullptr : &set.error_value(),
                                maximize ? nullptr : &maximize.error_value(), facts ? nullptr : &facts.error_value()}) {
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->code, shell::error_code::not_found);
        EXPECT_EQ(failure->message, expected);
    }
    EXPECT_EQ(platform.windows.at("main").fullscreen_requests, 0);
    EXPECT_EQ(platform.windows.at("main").maximize_requests, 0);
}

TEST(BackendChecks, WindowCallsOffTheLoopThreadAreRefusedAndReachNoWindow) {
    fake_backend platform;
    std::optional<shell::error> refused_create;
    std::optional<shell::error> refused_set;
    platform.while_running = [&](fake_backend& p) {
        ASSERT_TRUE(p.create_window(request_for("main")));
        std::thread other([&] {
            if (auto made = p.create_window(request_for("second")); !made) refused_create = made.error_value();
            if (auto set = p.set_fullscreen("main", true); !set) refused_set = set.error_value();
        });
        other.join();
    };
    platform.run([] {});
    ASSERT_TRUE(refused_create);
    ASSERT_TRUE(refused_set);
    EXPECT_EQ(refused_create->message, "called off the event-loop thread");
    EXPECT_EQ(refused_set->message, "called off the event-loop thread");
    EXPECT_EQ(platform.windows.count("second"), 0u);
    EXPECT_EQ(platform.windows.at("main").fullscreen_requests, 0);
}

} // namespace
