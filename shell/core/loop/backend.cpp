#include "loop/backend.hpp"

#include "shell/fatal.hpp"

namespace shell {

error window_already_exists(const std::string& label) {
    return make_error(error_code::invalid_input, "a window labelled '" + label + "' already exists");
}

error no_window_labelled(const std::string& label) {
    return make_error(error_code::not_found, "no window labelled '" + label + "'");
}

int backend::run(const std::function<void()>& on_started) {
    loop_thread_ = std::this_thread::get_id();
    const int status = run_impl([&] { guarded(on_started); });
    if (held_fatal_) std::rethrow_exception(std::exchange(held_fatal_, nullptr));
    return status;
}

result<void> backend::create_window(const window_spec& spec) {
    const auto& description = spec.description;
    if (description.label.empty()) return make_error(error_code::invalid_input, "a window label must not be empty");
    if (description.inner_size.width <= 0 || description.inner_size.height <= 0)
        return make_error(error_code::invalid_input, "window '" + description.label + "' has an empty inner size");
    if (off_loop_thread()) return make_error(error_code::platform, "called off the event-loop thread");
    if (has_window_impl(description.label)) return window_already_exists(description.label);
    return create_window_impl(spec);
}

bool backend::off_loop_thread() const {
    // Before run() there is no loop yet, and tests drive a backend from their own thread.
    return loop_thread_ != std::thread::id{} && std::this_thread::get_id() != loop_thread_;
}

result<void> backend::check_window_call(const std::string& label) {
    if (off_loop_thread()) return make_error(error_code::platform, "called off the event-loop thread");
    if (!has_window_impl(label)) return no_window_labelled(label);
    return {};
}

result<bool> backend::is_fullscreen(const std::string& label) {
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

void backend::guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        // Held until the native handler has returned (exceptions must not cross the
        // engine's C frames); run() raises it again. Whatever it is, it ends the program.
        if (!held_fatal_) held_fatal_ = std::current_exception();
        quit_impl(fatal_exit_status);
    }
}

} // namespace shell
