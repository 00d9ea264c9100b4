// The built-in command modules as a whole: every granted command of the modules the
// shell offers is offered, and no other.

#include <gtest/gtest.h>

#include <set>

#include "builtin_call.hpp"

namespace {

using nlohmann::json;
using namespace shell::testing;

TEST(BuiltinCommands, EveryGrantedCommandOfTheOfferedModulesIsOfferedAndNoOther) {
    const auto ctx = shell::generate_context();
    const std::set<std::string> offered_modules = {"app", "event", "path", "webview", "window"};
    // Granted, but left out of the shell on purpose (no filesystem, no devtools, no
    // application-level listeners).
    const std::set<std::string> withheld = {"plugin:path|resolve_directory", "plugin:webview|internal_toggle_devtools",
                                            "plugin:app|register_listener", "plugin:app|remove_listener"};
    with_windows([&](fake_backend& b) {
        std::size_t checked = 0;
        for (const auto& [name, grants] : ctx.permissions.grants) {
            const auto module = name.substr(7, name.find('|') - 7);
            // Empty arguments: a command may refuse them, but it must exist to say so.
            const auto answer = call(b, name, json::object());
            const bool not_found = answer.value("error", "") == "Command " + name + " not found";
            const bool expected_offered = offered_modules.count(module) && !withheld.count(name);
            EXPECT_EQ(!not_found, expected_offered) << name << ": " << answer.dump();
            ++checked;
        }
        EXPECT_EQ(checked, 89u);
        // Without arguments set_fullscreen refused; the maximize toggle needs none.
        EXPECT_EQ(b.windows.at("main").fullscreen_requests, 0);
        EXPECT_EQ(b.windows.at("main").maximize_requests, 1);
    });
}


} // namespace
