#pragma once
// One running client per user and application: a named mutex in the session's namespace,
// and a message-only window named after it that a newcomer asks to come forward. Nothing
// is written to disk; the kernel drops the name when its last handle closes.
//
// Exchange: a newcomer that finds the name held lets the holder take the foreground and
// sends its message-only window come_forward_message; the holder brings its first shown
// window of `window_class` forward (none while it is still setting up) and answers 1.

#include <windows.h>

#include <string>

#include "loop/instance_claim.hpp"

namespace shell::win32 {

class single_instance {
public:
    single_instance() = default;
    ~single_instance() { release(); }
    single_instance(const single_instance&) = delete;
    single_instance& operator=(const single_instance&) = delete;

    // Takes `name` and answers newcomers on this thread's message loop from then on, or,
    // when a live instance holds it, asks that one to come forward, waiting at most
    // answer_timeout_ms. A holder that is still setting up answers as soon as its loop
    // runs; one that does not answer in time (hung, or not yet at its loop) means run.
    instance_outcome claim(const std::string& name, const wchar_t* window_class);
    // Lets the name go, once this process has no window any more.
    void release();

    static constexpr UINT answer_timeout_ms = 2000;

private:
    // Makes the message-only window that answers newcomers.
    void listen(const std::string& name, const wchar_t* window_class);

    HANDLE mutex_ = nullptr;
    HWND listener_ = nullptr;
};

} // namespace shell::win32
