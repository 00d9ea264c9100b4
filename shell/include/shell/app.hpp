#pragma once
// Application builder and the running application.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "shell/command.hpp"
#include "shell/context.hpp"
#include "shell/result.hpp"
#include "shell/window.hpp"

namespace shell {

class app;
using setup_routine = std::function<result<void>(app&)>;

// The running application as the setup routine sees it.
class app {
public:
    // The running application, the shell's side, which only the shell makes.
    class impl;
    explicit app(std::shared_ptr<impl> running);

    const configuration& config() const;
    // Creates a window and its web view and registers it under its label.
    result<window> create_window(const window_description& description);
    std::optional<window> get_window(std::string_view label) const;

private:
    std::shared_ptr<impl> impl_;
};

class app_builder {
public:
    // The shell's defaults: a handler that declines every command, a setup that does nothing.
    static app_builder with_defaults();

    app_builder& set_command_handler(command_handler handler);
    app_builder& setup(setup_routine routine);

    // Builds the application and runs its event loop on this thread. Returns the
    // loop's exit status; a setup error ends the process itself (status 101), and an
    // exception escaping a handler inside the loop is raised again here.
    result<int> run(context ctx);

    // The shell's side, which runs a builder on any backend.
    class runner;

private:
    command_handler handler_;
    setup_routine setup_;
};

} // namespace shell
