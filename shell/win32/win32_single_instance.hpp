#pragma once
// One running client per user and application: a named mutex in the session's namespace.
// Nothing is written to disk; the kernel drops the name when the first process ends.

#include <windows.h>

#include <string>

namespace shell::win32 {

class single_instance {
public:
    single_instance() = default;
    ~single_instance();
    single_instance(const single_instance&) = delete;
    single_instance& operator=(const single_instance&) = delete;

    // True when this process is the first of `name`. Otherwise brings the running
    // instance's window (of `window_class`) to the front and returns false.
    bool claim(const std::string& name, const wchar_t* window_class);

private:
    HANDLE mutex_ = nullptr;
};

} // namespace shell::win32
