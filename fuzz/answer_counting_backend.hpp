#pragma once
// A backend for the bridge fuzzer: windows live in the tests' fake backend, and page
// messages are delivered here so that every answer the shell sends can be counted.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "loop/backend.hpp"
#include "fake_backend.hpp"

namespace fuzzing {

class answer_counting_backend final : public shell::backend {
public:
    // Runs inside the loop once the setup routine has created the windows.
    std::function<void(answer_counting_backend&)> while_running;
    shell::testing::fake_backend windows;

    // Delivers one page message. The list it returns keeps filling with every answer
    // sent for that message, however late, so a caller can look again afterwards.
    std::shared_ptr<const std::vector<std::string>> deliver(const std::string& webview, const std::string& origin,
                                                            const std::string& body) {
        auto answers = std::make_shared<std::vector<std::string>>();
        events()->on_page_message(shell::page_message{webview, origin, body},
                                  [answers](std::string answer) { answers->push_back(std::move(answer)); });
        return answers;
    }

    bool quit_called() const { return quit_called_; }

protected:
    int run_impl(const std::function<void()>& on_started) override {
        on_started();
        if (!quit_called_ && while_running) while_running(*this);
        return 0;
    }
    void quit_impl(int) override { quit_called_ = true; }
    bool post_impl(std::function<void()> task) override { return windows.post(std::move(task)); }
    shell::result<void> create_window_impl(const shell::window_spec& wanted) override { return windows.create_window(wanted); }
    shell::result<bool> is_fullscreen_impl(const std::string& label) override { return windows.is_fullscreen(label); }
    shell::result<void> set_fullscreen_impl(const std::string& label, bool on) override {
        return windows.set_fullscreen(label, on);
    }
    shell::result<void> set_maximized_impl(const std::string& label, bool on) override {
        return windows.set_maximized(label, on);
    }
    shell::result<shell::window_facts> facts_impl(const std::string& label) override { return windows.facts(label); }
    std::vector<shell::monitor_facts> monitors_impl() override { return windows.monitors(); }
    void run_script_impl(const std::string& webview, const std::string& script) override {
        windows.run_script(webview, script);
    }

private:
    bool quit_called_ = false;
};

} // namespace fuzzing
