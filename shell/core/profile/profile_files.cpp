#include "profile/profile_files.hpp"

#include <algorithm>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace shell {

namespace {
error failed(std::string_view what, const native_path& file, const std::string& reason) {
    return make_error(error_code::platform, "cannot " + std::string(what) + " " + path_text(file) + ": " + reason);
}
} // namespace

#ifdef _WIN32

namespace {
std::string system_reason(DWORD code) { return std::system_category().message(static_cast<int>(code)); }

native_path wide(std::string_view text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    native_path out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

result<void> write_all(HANDLE handle, std::string_view text, const native_path& file) {
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
        if (!WriteFile(handle, text.data(), chunk, &written, nullptr) || written == 0)
            return failed("write", file, system_reason(GetLastError()));
        text.remove_prefix(written);
    }
    return {};
}

result<void> write_file(const native_path& file, std::string_view text, DWORD access, DWORD disposition) {
    HANDLE handle = CreateFileW(file.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failed("write", file, system_reason(GetLastError()));
    auto wrote = write_all(handle, text, file);
    if (!CloseHandle(handle) && wrote) wrote = failed("write", file, system_reason(GetLastError()));
    return wrote;
}
} // namespace

native_path path_in(const native_path& folder, std::string_view name) {
    native_path out = folder;
    if (!out.empty() && out.back() != L'\\' && out.back() != L'/') out += L'\\';
    return out + wide(name);
}

result<std::string> read_small_file(const native_path& file, std::size_t limit) {
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return make_error(error_code::not_found, path_text(file) + " does not exist");
        return failed("read", file, system_reason(code));
    }
    std::string out;
    char buffer[16384];
    while (true) {
        DWORD got = 0;
        if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
            const DWORD code = GetLastError();
            CloseHandle(handle);
            return failed("read", file, system_reason(code));
        }
        if (got == 0) break;
        out.append(buffer, got);
        if (out.size() > limit) {
            CloseHandle(handle);
            return make_error(error_code::invalid_input,
                              path_text(file) + " is larger than " + std::to_string(limit) + " bytes");
        }
    }
    CloseHandle(handle);
    return out;
}

result<void> replace_file(const native_path& file, std::string_view content) {
    const native_path temporary = file + L".new";
    auto wrote = write_file(temporary, content, GENERIC_WRITE, CREATE_ALWAYS);
    if (!wrote) return wrote;
    return move_replacing(temporary, file);
}

result<void> append_to_file(const native_path& file, std::string_view text) {
    return write_file(file, text, FILE_APPEND_DATA, OPEN_ALWAYS);
}

std::optional<std::uint64_t> file_size(const native_path& file) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool name_taken(const native_path& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES || GetLastError() == ERROR_ACCESS_DENIED;
}

result<void> move_replacing(const native_path& from, const native_path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return failed("rename " + path_text(from) + " to", to, system_reason(GetLastError()));
    return {};
}

#else

namespace {
std::string errno_reason(int code) { return std::generic_category().message(code); }

result<void> write_all(int fd, std::string_view text, const native_path& file) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return failed("write", file, errno_reason(errno));
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

result<void> write_file(const native_path& file, std::string_view text, int flags) {
    const int fd = ::open(file.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return failed("write", file, errno_reason(errno));
    auto wrote = write_all(fd, text, file);
    if (::close(fd) != 0 && wrote) wrote = failed("write", file, errno_reason(errno));
    return wrote;
}
} // namespace

native_path path_in(const native_path& folder, std::string_view name) {
    native_path out = folder;
    if (!out.empty() && out.back() != '/') out += '/';
    return out.append(name);
}

result<std::string> read_small_file(const native_path& file, std::size_t limit) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return make_error(error_code::not_found, file + " does not exist");
        return failed("read", file, errno_reason(errno));
    }
    std::string out;
    char buffer[16384];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int code = errno;
            ::close(fd);
            return failed("read", file, errno_reason(code));
        }
        if (got == 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
        if (out.size() > limit) {
            ::close(fd);
            return make_error(error_code::invalid_input, file + " is larger than " + std::to_string(limit) + " bytes");
        }
    }
    ::close(fd);
    return out;
}

result<void> replace_file(const native_path& file, std::string_view content) {
    const native_path temporary = file + ".new";
    auto wrote = write_file(temporary, content, O_TRUNC);
    if (!wrote) return wrote;
    return move_replacing(temporary, file);
}

result<void> append_to_file(const native_path& file, std::string_view text) {
    return write_file(file, text, O_APPEND);
}

std::optional<std::uint64_t> file_size(const native_path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

bool name_taken(const native_path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

result<void> move_replacing(const native_path& from, const native_path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return failed("rename " + from + " to", to, errno_reason(errno));
    return {};
}

#endif

} // namespace shell
