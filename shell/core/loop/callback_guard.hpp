#pragma once
// Every native callback (engine events, window messages, timers, posted tasks) runs its
// body through the guard of the loop on its thread: an exception escaping a body is held
// until the callback has returned, ends the loop, and is raised again where the loop was
// started (status 101 and one line), instead of unwinding through the engine's C frames
// into std::terminate. Each callback is guarded once, where the engine or the system
// calls in; what it calls from there runs under that guard.

#include <exception>
#include <functional>
#include <utility>

namespace shell {

// The guard of the loop running on this thread, for as long as it lives (backend::run
// makes one around the loop). One made while another lives stands in for it until it ends.
class callback_guard {
public:
    // `end_loop` asks the loop to end after a body has thrown.
    explicit callback_guard(std::function<void()> end_loop);
    ~callback_guard();
    callback_guard(const callback_guard&) = delete;
    callback_guard& operator=(const callback_guard&) = delete;

    // The first exception a body let escape, taken from the guard; empty when none did.
    std::exception_ptr take_held() { return std::exchange(held_, nullptr); }

private:
    friend void run_guarded(const std::function<void()>& body) noexcept;

    std::function<void()> end_loop_;
    std::exception_ptr held_;
    callback_guard* outer_;
};

// Runs a native callback's body under this thread's guard. With none (after the loop, or
// on a thread that runs none), an escaping exception ends the program at once, with the
// same one line and status 101.
void run_guarded(const std::function<void()>& body) noexcept;

// Runs `body` under the guard and answers its value, or `if_thrown` when it threw (what
// the engine gets back while the program winds down).
template <typename T, typename Body>
T guarded_answer(T if_thrown, Body&& body) noexcept {
    T answer = if_thrown;
    run_guarded([&] { answer = std::forward<Body>(body)(); });
    return answer;
}

} // namespace shell
