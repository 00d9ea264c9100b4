#pragma once
// Built-in commands called as a page calls them, through the bridge, against a fake
// backend: the application with two windows, one call and its answer, and tables of
// calls with the result or the error each must give.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "test_app.hpp"

namespace shell::testing {

using nlohmann::json;

inline constexpr const char* game = "https://play.quillabront.com";

// Runs the application with two windows, "main" and "aux", each with its own web view.
// The compiled-in grants are for "main" only; `grant_aux` extends them to "aux" so
// that both pages can take part in events.
inline void with_windows(const std::function<void(fake_backend&)>& during, bool grant_aux = false) {
    shell::testing::test_app app;
    app.windows = {shell::testing::test_window("main", "Quillabront"), shell::testing::test_window("aux", "Aux")};
    if (grant_aux)
        for (auto& [name, grants] : app.ctx.permissions.grants)
            for (auto& g : grants) g.windows.push_back(*shell::glob_pattern::parse("aux"));
    EXPECT_EQ(shell::testing::run_test_app(std::move(app), during).failure(), "");
}

// One page call from the game site; returns the answer {"id", "ok", "result" | "error"}.
inline json call(fake_backend& b, const std::string& command, const json& args, const std::string& webview = "main") {
    static std::uint64_t next_id = 1;
    const auto id = next_id++;
    auto answer = json::parse(b.call(webview, game, json{{"id", id}, {"cmd", command}, {"args", args}}.dump()));
    EXPECT_EQ(answer.at("id"), id);
    return answer;
}

struct good_row {
    std::string command;
    json args;
    json expected;
};

struct bad_row {
    std::string command;
    json args;
    std::string error;
};

inline void expect_results(fake_backend& b, const std::vector<good_row>& rows) {
    for (const auto& r : rows) {
        const auto answer = call(b, r.command, r.args);
        EXPECT_EQ(answer.at("ok"), true) << r.command << " " << r.args.dump() << ": " << answer.dump();
        if (answer.at("ok") == true) EXPECT_EQ(answer.at("result"), r.expected) << r.command << " " << r.args.dump();
    }
}

inline void expect_errors(fake_backend& b, const std::vector<bad_row>& rows) {
    for (const auto& r : rows) {
        const auto answer = call(b, r.command, r.args);
        EXPECT_EQ(answer.at("ok"), false) << r.command << " " << r.args.dump() << ": " << answer.dump();
        if (answer.at("ok") == false) EXPECT_EQ(answer.at("error"), r.error) << r.command << " " << r.args.dump();
    }
}

} // namespace shell::testing
