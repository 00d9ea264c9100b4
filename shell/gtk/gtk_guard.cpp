#include "gtk_guard.hpp"

#include "shell/fatal.hpp"

namespace shell::gtk {

namespace {
callback_guard& installed() {
    static callback_guard guard;
    return guard;
}
} // namespace

void set_callback_guard(callback_guard guard) { installed() = std::move(guard); }

void run_guarded(const std::function<void()>& body) {
    if (installed()) {
        installed()(body);
        return;
    }
    // No backend to hold it (one being torn down): the same one line and 101, at once.
    run_program([&] {
        body();
        return 0;
    });
}

} // namespace shell::gtk
