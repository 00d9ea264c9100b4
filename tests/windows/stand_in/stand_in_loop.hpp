#pragma once
// Asynchronous completion the way the real runtime does it: work queued here runs when
// the host's thread next dispatches messages, never inside the call that queued it.

#include <functional>

namespace stand_in {

// Queues `task` for the calling thread's message loop (the host's UI thread).
void post(std::function<void()> task);
// Queues `task` to run `ms` milliseconds from now, from the same loop.
void post_after(unsigned ms, std::function<void()> task);

// The threading model page of the WebView2 documentation: "The WebView2 must be created on
// a UI thread that uses a message pump. All callbacks occur on that thread, and requests
// into the WebView2 must be done on that thread." The first environment's thread is that
// thread; a call from any other is refused with RPC_E_WRONG_THREAD (and logged, so a
// driver sees it).
void note_ui_thread();
bool refused_off_the_ui_thread(const char* call);

// Queues `task` for the calling thread's message loop once `ms` milliseconds have passed;
// the loop goes on dispatching meanwhile.
void post_after(unsigned ms, std::function<void()> task);

} // namespace stand_in
