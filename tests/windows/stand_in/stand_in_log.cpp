#include "stand_in_log.hpp"

#include <windows.h>

#include "stand_in_com.hpp"

namespace stand_in {

namespace {
HANDLE open_log() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"QUILLABRONT_STANDIN_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return INVALID_HANDLE_VALUE;
    return CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}
} // namespace

void log(std::string_view what, nlohmann::json details) {
    static const HANDLE file = open_log();
    static unsigned long long sequence = 0;
    if (file == INVALID_HANDLE_VALUE) return;
    nlohmann::json entry = {{"n", ++sequence}, {"what", what}, {"pid", GetCurrentProcessId()},
                            {"t", static_cast<double>(GetTickCount64()) / 1000.0}};
    for (auto& [key, value] : details.items()) entry[key] = std::move(value);
    const std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void note_not_implemented(const char* interface_name, std::size_t slot) {
    log("not implemented", {{"interface", interface_name}, {"slot", slot}});
}

LPWSTR cotask_copy(const wchar_t* text) {
    const std::size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (copy) std::memcpy(copy, text, bytes);
    return copy;
}

std::string narrow(const wchar_t* text) { return text ? shell::win32::narrow(text) : std::string(); }

} // namespace stand_in
