/*
 * Puts the shared rules in front of the platform hooks: requests are checked for thread and label
 * before a hook sees them. The thread id stored by run() is what those checks compare against, and
 * work arriving on other threads is posted to the loop. Page calls go out through the attached
 * callbacks, and their answers return by way of reply_on_loop.
 */
#include "loop/backend.hpp"

#include "loop/callback_guard.hpp"
#include "shell/fatal.hpp"

namespace shell {

namespace {
error off_the_loop_thread() { return make_error(error_code::platform, "called off the event-loop thread"); }
} // namespace

error window_already_exists(const std::string& label) {
    return make_error(error_code::invalid_input, "a window labelled '" + label + "' already exists");
}

error no_window_labelled(const std::string& label) {
    return make_error(error_code::not_found, "no window labelled '" + label + "'");
}

int backend::run(const std::function<void()>& on_started) {
    // Stored before the loop starts, so that checks made from within it already know their thread.
    loop_thread_ = std::this_thread::get_id();
    // Held exceptions end the loop; the first is raised again once it has.
    callback_guard guard([this] { quit_impl(fatal_exit_status); });
    const int status = run_impl(on_started);
    // A held exception takes precedence over the exit status. Raising it only after run_impl has
    // returned keeps it from unwinding through the native loop.
    if (auto held = guard.take_held()) std::rethrow_exception(held);
    return status;
}

result<void> backend::create_window(const window_spec& request) {
    const auto& description = request.description;
    if (description.label.empty()) return make_error(error_code::invalid_input, "a window label must not be empty");
    if (description.inner_size.width <= 0 || description.inner_size.height <= 0)
        return make_error(error_code::invalid_input, "window '" + description.label + "' has an empty inner size");
    // The description is checked without touching the platform. The thread check must come before
    // has_window_impl, which is a hook for the loop thread only.
    if (!on_loop_thread()) return off_the_loop_thread();
    if (has_window_impl(description.label)) return window_already_exists(description.label);
    return create_window_impl(request);
}

bool backend::on_loop_thread() const {
    // Before run() there is no loop yet, and tests drive a backend from their own thread.
    return loop_thread_ == std::thread::id{} || std::this_thread::get_id() == loop_thread_;
}

void backend::run_script(const std::string& webview_label, const std::string& script) {
    // The engines take scripts only on the thread that runs their loop.
    if (!on_loop_thread()) {
        // The task may run after the caller has returned, so it holds its own copies of both
        // strings.
        post([this, webview_label, script] { run_script_impl(webview_label, script); });
        return;
    }
    run_script_impl(webview_label, script);
}

// The posted task gets its own copy of send, because the returned sender may be gone by the time
// the task runs.
reply_sender backend::reply_on_loop(page_call_route::answer_sender send) {
    return [this, send = std::move(send)](std::string answer) {
        if (on_loop_thread())
            send(answer);
        else
            post([send, answer = std::move(answer)] { send(answer); });
    };
}

// Both functions keep this pointer and read callbacks_ when they are called, so the backend must
// outlive the route and attach() must come before the first page call.
page_call_route backend::page_calls_of(const std::string& webview_label) {
    return {[this, webview_label](std::string origin, std::string body, bool from_frame,
                                  page_call_route::answer_sender answer) {
                callbacks_->on_page_message(page_message{webview_label, std::move(origin), std::move(body), from_frame},
                                            reply_on_loop(std::move(answer)));
            },
            [this, webview_label] { callbacks_->on_document_started(webview_label); }};
}

// The thread is checked first because looking up the label already calls a platform hook.
result<void> backend::check_window_call(const std::string& label) {
    if (!on_loop_thread()) return off_the_loop_thread();
    if (!has_window_impl(label)) return no_window_labelled(label);
    return {};
}

result<bool> backend::is_fullscreen(const std::string& label) {
    // The error has to move into a result<bool> here; the two setters return checked directly
    // because their result type is the same.
    if (auto checked = check_window_call(label); !checked) return std::move(checked).error_value();
    return is_fullscreen_impl(label);
}

result<void> backend::set_fullscreen(const std::string& label, bool on) {
    if (auto checked = check_window_call(label); !checked) return checked;
    return set_fullscreen_impl(label, on);
}

result<void> backend::set_maximized(const std::string& label, bool on) {
    if (auto checked = check_window_call(label); !checked) return checked;
    return set_maximized_impl(label, on);
}

result<window_facts> backend::facts(const std::string& label) {
    if (auto checked = check_window_call(label); !checked) return std::move(checked).error_value();
    return facts_impl(label);
}

} // namespace shell
