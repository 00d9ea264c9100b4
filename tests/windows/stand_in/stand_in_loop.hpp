#pragma once
// Asynchronous completion the way the real runtime does it: work queued here runs when
// the host's thread next dispatches messages, never inside the call that queued it.

#include <functional>

namespace stand_in {

// Queues `task` for the calling thread's message loop (the host's UI thread).
void post(std::function<void()> task);
// Queues `task` to run `ms` milliseconds from now, from the same loop.
void post_after(unsigned ms, std::function<void()> task);

} // namespace stand_in
