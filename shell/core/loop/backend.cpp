#include "loop/backend.hpp"

#include "shell/fatal.hpp"

namespace shell {

int backend::run(const std::function<void()>& on_started) {
    const int status = run_impl([&] { guarded(on_started); });
    if (held_fatal_) std::rethrow_exception(std::exchange(held_fatal_, nullptr));
    return status;
}

result<void> backend::create_window(const window_spec& wanted) {
    const auto& d = wanted.description;
    if (d.label.empty()) return make_error(error_code::invalid_input, "a window label must not be empty");
    if (d.inner_size.width <= 0 || d.inner_size.height <= 0)
        return make_error(error_code::invalid_input, "window '" + d.label + "' has an empty inner size");
    return create_window_impl(wanted);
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
