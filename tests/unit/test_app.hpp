#pragma once
// Runs an application on the fake backend: the compiled-in context, a setup routine that
// opens the game site's window "main" (or the windows a test lists), an optional command
// handler, and a routine that runs inside the loop once the windows are open. Shared by
// the unit tests and the bridge fuzzer, which is why it reports through its result
// instead of through a test framework.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_backend.hpp"
#include "loop/run_with.hpp"
#include "shell/app.hpp"

namespace shell::testing {

// A window of the game site at 1280 x 800.
inline window_description test_window(std::string label = "main", std::string title = {}) {
    window_description d;
    d.label = std::move(label);
    d.title = std::move(title);
    d.start_url = *url::parse("https://play.quillabront.com/");
    d.inner_size = {1280, 800};
    return d;
}

// The compiled-in context, assembled once; each run takes a copy it may change.
inline const context& compiled_in_context() {
    static const context ctx = generate_context();
    return ctx;
}

struct test_app {
    context ctx = compiled_in_context();
    // The windows the setup routine opens, in this order.
    std::vector<window_description> windows{test_window()};
    // When set, runs in place of opening `windows` (a program's own setup, say).
    setup_routine setup;
    // When set, the command handler; otherwise the shell's default, which declines all.
    command_handler handler;
    // Runs on the backend before the application starts: failure switches, window facts.
    std::function<void(fake_backend&)> prepare;
};

struct test_run {
    result<int> status = 0;
    // Whether the routine given to run_test_app ran. A test whose checks live in that
    // routine checks nothing when it did not, so failure() counts that as a failure.
    bool ran = false;

    // What went wrong for a test that expects a clean run, or "" when nothing did.
    std::string failure() const {
        if (!status) return "the application did not run: " + status.error_value().message;
        if (*status != 0) return "the loop ended with status " + std::to_string(*status);
        if (!ran) return "the routine for inside the loop never ran";
        return {};
    }
};

inline test_run run_test_app(test_app app, std::function<void(fake_backend&)> during = {}) {
    auto run = std::make_shared<test_run>();
    auto fake = std::make_unique<fake_backend>();
    if (app.prepare) app.prepare(*fake);
    fake->while_running = [run, during = std::move(during)](fake_backend& b) {
        run->ran = true;
        if (during) during(b);
    };
    auto builder = app_builder::with_defaults();
    if (app.handler) builder.set_command_handler(std::move(app.handler));
    if (app.setup) {
        builder.setup(std::move(app.setup));
    } else {
        builder.setup([windows = std::move(app.windows)](shell::app& running) -> result<void> {
            for (const auto& d : windows)
                if (auto created = running.create_window(d); !created) return std::move(created).error_value();
            return {};
        });
    }
    run->status = run_with(builder, std::move(app.ctx), std::move(fake));
    return *run;
}

} // namespace shell::testing
