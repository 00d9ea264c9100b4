#include "loop/callback_guard.hpp"

#include "shell/fatal.hpp"

namespace shell {

namespace {
thread_local callback_guard* current_guard = nullptr;
} // namespace

callback_guard::callback_guard(std::function<void()> end_loop)
    : end_loop_(std::move(end_loop)), outer_(std::exchange(current_guard, this)) {}

callback_guard::~callback_guard() { current_guard = outer_; }

void run_guarded(const std::function<void()>& body) noexcept {
    auto* guard = current_guard;
    if (!guard) {
        run_program([&] {
            body();
            return 0;
        });
        return;
    }
    try {
        body();
    } catch (...) {
        // Whatever it is, it ends the program: the first one is raised again after the loop.
        if (!guard->held_) guard->held_ = std::current_exception();
        guard->end_loop_();
    }
}

} // namespace shell
