#pragma once
// Engine callbacks run their bodies through the backend's guard: an exception escaping
// one is held and ends the program with exit status 101 and one line, like every fatal
// error, instead of unwinding through the engine's C frames into std::terminate.

#include <functional>
#include <utility>

namespace shell::gtk {

using callback_guard = std::function<void(const std::function<void()>&)>;

// Installed by the backend for as long as it lives; an empty guard removes it.
void set_callback_guard(callback_guard guard);

// Runs `body` under the installed guard.
void run_guarded(const std::function<void()>& body);

// Runs `body` under the guard and answers its value, or `if_thrown` when it threw
// (what the engine gets back while the program winds down).
template <typename T, typename Body>
T guarded_answer(T if_thrown, Body&& body) {
    T answer = if_thrown;
    run_guarded([&] { answer = std::forward<Body>(body)(); });
    return answer;
}

} // namespace shell::gtk
