#pragma once
// One running client per user and application: a named mutex in the session's namespace.
// Nothing is written to disk; the kernel drops the name when its last handle closes.

#include <windows.h>

#include <string>

namespace shell::win32 {

class single_instance {
public:
    single_instance() = default;
    ~single_instance() { release(); }
    single_instance(const single_instance&) = delete;
    single_instance& operator=(const single_instance&) = delete;

    // False when another process of `name` runs with a visible window of `window_class`
    // that answers within a short time: that window is brought to the front, and this
    // process should end. True otherwise, and this process runs: also when the other one
    // is still starting, hangs or is ending, so a start is never swallowed unseen.
    bool claim(const std::string& name, const wchar_t* window_class);
    // Lets the name go, once this process has no window any more.
    void release();

private:
    HANDLE mutex_ = nullptr;
};

} // namespace shell::win32
