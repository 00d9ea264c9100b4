#pragma once
// A backend with no window system: records what the shell asks of it, can be told to
// fail, and lets a test deliver page calls once the application runs.

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loop/backend.hpp"
#include "loop/callback_guard.hpp"

namespace shell::testing {

class fake_backend final : public backend {
public:
    struct window_state {
        window_spec request;
        bool fullscreen = false;
        int fullscreen_requests = 0;
        // Further facts the window reports; tests set what they look at.
        bool maximized = false;
        bool resizable = true;
        int maximize_requests = 0;
        physical_position inner_position;
        physical_position outer_position;
        double scale_factor = 1.0;
        std::string theme = "light";
        std::optional<monitor_facts> monitor;
        std::optional<physical_position> cursor;
    };

    bool fail_create = false;
    bool fail_query = false;
    bool fail_set = false;
    bool fail_facts = false;
    std::vector<monitor_facts> monitor_list{monitor_facts{}};
    std::map<std::string, window_state> windows;
    struct script_run {
        std::string webview;
        std::string script;
        std::thread::id thread;  // the thread it ran on
    };
    std::vector<script_run> scripts_run;
    // The status passed to quit(), once it has been called.
    std::optional<int> quit_status;
    // Runs inside the loop after the setup routine, when the test has something to do.
    std::function<void(fake_backend&)> while_running;

    // Delivers a page call as the engine would (from a frame with `from_frame`). The list
    // it returns keeps filling with every answer sent for that call, however late, so a
    // caller can look again later; an answer after this frame has returned lands in the
    // list, never on its stack. Answers reach the list on the loop thread, as a backend
    // sends them.
    std::shared_ptr<const std::vector<std::string>> deliver(const std::string& webview, const std::string& origin,
                                                            const std::string& body, bool from_frame = false) {
        auto answers = std::make_shared<std::vector<std::string>>();
        page_calls_of(webview).deliver(origin, body, from_frame, [this, answers](const std::string& answer) {
            answers->push_back(answer);
            answer_threads.push_back(std::this_thread::get_id());
        });
        return answers;
    }
    // The thread each answer reached its page on, in order.
    std::vector<std::thread::id> answer_threads;
    // The first answer to a page call, or "" when none has come yet.
    std::string call(const std::string& webview, const std::string& origin, const std::string& body,
                     bool from_frame = false) {
        const auto answers = deliver(webview, origin, body, from_frame);
        return answers->empty() ? std::string() : answers->front();
    }
    // The web view started a new document, as the engine reports a navigation.
    void start_document(const std::string& webview) { page_calls_of(webview).document_started(); }

    bool has_window_impl(const std::string& label) override { return windows.count(label) != 0; }

protected:
    // The loop: the first task, then the test's routine, then what other threads posted
    // meanwhile, each under the loop's guard as a native loop runs its callbacks.
    int run_impl(const std::function<void()>& on_started) override {
        run_guarded(on_started);
        if (!quit_status && while_running) run_guarded([this] { while_running(*this); });
        for (auto task = next_posted(); task; task = next_posted()) run_guarded(*task);
        return quit_status.value_or(0);
    }
    void quit_impl(int status) override { quit_status = status; }
    // On the loop thread a task runs at once; from another thread it waits for the loop
    // to take it after the test's routine.
    bool post_impl(std::function<void()> task) override {
        if (on_loop_thread()) {
            task();
            return true;
        }
        std::lock_guard lock(posted_mutex_);
        posted_.push_back(std::move(task));
        return true;
    }
    result<void> create_window_impl(const window_spec& request) override {
        if (fail_create) return make_error(error_code::platform, "no display for the window");
        windows[request.description.label].request = request;
        return {};
    }
    result<bool> is_fullscreen_impl(const std::string& label) override {
        if (fail_query) return make_error(error_code::unavailable, "no answer from the window");
        return windows.at(label).fullscreen;
    }
    result<void> set_fullscreen_impl(const std::string& label, bool on) override {
        ++windows.at(label).fullscreen_requests;
        if (fail_set) return make_error(error_code::unavailable, "the window did not take the request");
        windows.at(label).fullscreen = on;
        return {};
    }
    result<void> set_maximized_impl(const std::string& label, bool on) override {
        if (!windows.count(label)) return make_error(error_code::not_found, "no window " + label);
        ++windows.at(label).maximize_requests;
        windows.at(label).maximized = on;
        return {};
    }
    result<window_facts> facts_impl(const std::string& label) override {
        if (fail_facts) return make_error(error_code::unavailable, "no answer from the window");
        if (!windows.count(label)) return make_error(error_code::not_found, "no window " + label);
        const auto& w = windows.at(label);
        window_facts f;
        f.title = w.request.description.title;
        f.fullscreen = w.fullscreen;
        f.inner_size = {1280, 800};
        f.outer_size = {1280, 830};
        f.maximized = w.maximized;
        f.resizable = w.resizable;
        f.maximizable = w.resizable;
        f.inner_position = w.inner_position;
        f.outer_position = w.outer_position;
        f.scale_factor = w.scale_factor;
        f.theme = w.theme;
        f.current_monitor = w.monitor;
        f.cursor_position = w.cursor;
        return f;
    }
    std::vector<monitor_facts> monitors_impl() override { return monitor_list; }
    void run_script_impl(const std::string& webview, const std::string& script) override {
        scripts_run.push_back({webview, script, std::this_thread::get_id()});
    }

private:
    std::optional<std::function<void()>> next_posted() {
        std::lock_guard lock(posted_mutex_);
        if (posted_.empty()) return std::nullopt;
        auto task = std::move(posted_.front());
        posted_.pop_front();
        return task;
    }

    std::mutex posted_mutex_;
    std::deque<std::function<void()>> posted_;
};

} // namespace shell::testing
