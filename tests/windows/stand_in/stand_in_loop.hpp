#pragma once
// Asynchronous completion the way the real runtime does it: work queued here runs when
// the host's thread next dispatches messages, never inside the call that queued it.

#include <functional>

namespace stand_in {

// Queues `task` for the calling thread's message loop (the host's UI thread).
void post(std::function<void()> task);
// Queues `task` for the calling thread's message loop once `ms` milliseconds have passed;
// the loop goes on dispatching meanwhile.
void post_after(unsigned ms, std::function<void()> task);

// The threading model page of the WebView2 documentation: "The WebView2 must be created on
// a UI thread that uses a message pump. All callbacks occur on that thread, and requests
// into the WebView2 must be done on that thread." The first environment's thread is that
// thread. The page names no error for a call from another; modelled as the harder case:
// it is refused with COM's RPC_E_WRONG_THREAD (and logged, so a driver sees it).
void note_ui_thread();
bool refused_off_the_ui_thread(const char* call);

// ICoreWebView2Controller::add_AcceleratorKeyPressed: in windowed mode the handler runs
// synchronously, "the browser process is blocked and outgoing cross-process COM requests
// fail with RPC_E_CANTCALLOUT_ININPUTSYNCCALL. All CoreWebView2 API methods work". The
// reference does not count a new environment or a new controller among those methods;
// both need a browser process that is blocked meanwhile, so modelled as the harder case:
// while the handler runs they are refused with that error (and logged).
class input_synchronous_call {
public:
    input_synchronous_call();
    ~input_synchronous_call();
    input_synchronous_call(const input_synchronous_call&) = delete;
    input_synchronous_call& operator=(const input_synchronous_call&) = delete;
};
bool refused_in_an_input_synchronous_call(const char* call);

} // namespace stand_in
