#pragma once
// One running client per user and application: a named mutex in the session's namespace.
// Nothing is written to disk; the kernel drops the name when its last handle closes.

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

    // The holder of `name` is asked through its visible window of `window_class`, which
    // must answer within a short time; it is then brought to the front.
    instance_outcome claim(const std::string& name, const wchar_t* window_class);
    // Lets the name go, once this process has no window any more.
    void release();

private:
    HANDLE mutex_ = nullptr;
};

} // namespace shell::win32
