#include "profile/profile_folder.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace shell {

#ifdef _WIN32
std::string path_text(const native_path& path) {
    if (path.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), text.data(), size, nullptr, nullptr);
    return text;
}
#else
std::string path_text(const native_path& path) { return path; }
#endif

namespace {
constexpr std::string_view probe_text = "ok";

std::string not_a_directory() { return std::make_error_code(std::errc::not_a_directory).message(); }

error cannot_use(std::string_view role, const native_path& folder, const std::string& reason) {
    return make_error(error_code::platform,
                      "cannot use the " + std::string(role) + " " + path_text(folder) + ": " + reason);
}

#ifdef _WIN32
constexpr std::wstring_view probe_name = L"\\.write-check";

std::string system_reason(DWORD code) { return std::system_category().message(static_cast<int>(code)); }

// A leading "C:" or "\\server\share" names no folder to create.
bool is_root(std::wstring_view prefix) {
    if (prefix.empty() || prefix.back() == L':') return true;
    if (!prefix.starts_with(L"\\\\")) return false;
    int separators = 0;
    for (const wchar_t c : prefix.substr(2)) separators += c == L'\\' || c == L'/';
    return separators < 2;
}

// As mkdir -p: each missing folder on the way, then the folder itself must be one.
result<void> create(const native_path& folder, std::string_view role) {
    DWORD failed = ERROR_SUCCESS;
    for (std::size_t end = 0; end != native_path::npos;) {
        end = folder.find_first_of(L"\\/", end + 1);
        const auto prefix = folder.substr(0, end);
        if (is_root(prefix)) continue;
        if (!CreateDirectoryW(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) failed = GetLastError();
    }
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return cannot_use(role, folder, system_reason(failed != ERROR_SUCCESS ? failed : GetLastError()));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return cannot_use(role, folder, not_a_directory());
    return {};
}

// The folder inherits its access from LocalAppData, which is the player's own.
result<folder_outcome> make_private(const native_path& folder, std::string_view role, unchangeable_entries) {
    return cannot_use(role, folder, "private modes are a POSIX rule; on Windows the folder inherits its access");
}

HANDLE create_probe(const native_path& file) {
    return CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
}

// CREATE_NEW fails on any existing name, a link included, so nothing else is opened.
result<void> write_probe(const native_path& folder, std::string_view role) {
    const native_path file = folder + native_path(probe_name);
    HANDLE handle = create_probe(file);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
        // A probe left by a start that ended midway, or a name planted there: the name
        // itself goes, never what a link names.
        if (!DeleteFileW(file.c_str()))
            return cannot_use(role, folder, "cannot remove " + path_text(file) + ": " + system_reason(GetLastError()));
        handle = create_probe(file);
    }
    if (handle == INVALID_HANDLE_VALUE) return cannot_use(role, folder, system_reason(GetLastError()));
    DWORD written = 0;
    const bool wrote = WriteFile(handle, probe_text.data(), static_cast<DWORD>(probe_text.size()), &written, nullptr) &&
                       written == probe_text.size();
    const DWORD write_error = wrote ? ERROR_SUCCESS : GetLastError();
    const bool closed = CloseHandle(handle);
    const DWORD close_error = closed ? ERROR_SUCCESS : GetLastError();
    const bool removed = DeleteFileW(file.c_str());
    if (!wrote) return cannot_use(role, folder, system_reason(write_error != ERROR_SUCCESS ? write_error : ERROR_DISK_FULL));
    if (!closed) return cannot_use(role, folder, system_reason(close_error));
    if (!removed) return cannot_use(role, folder, system_reason(GetLastError()));
    return {};
}
#else
namespace fs = std::filesystem;

constexpr auto shared_bits = fs::perms::group_all | fs::perms::others_all;
constexpr std::string_view probe_name = "/.write-check";

std::string system_reason(int code) { return std::generic_category().message(code); }

result<void> create(const native_path& folder, std::string_view role) {
    std::error_code failed;
    fs::create_directories(folder, failed);
    if (failed) return cannot_use(role, folder, failed.message());
    if (!fs::is_directory(folder, failed)) return cannot_use(role, folder, not_a_directory());
    return {};
}

// The folder must be the player's; a link in its place too, and what it names.
result<void> check_owner(const native_path& folder, std::string_view role) {
    struct stat link {};
    if (lstat(folder.c_str(), &link) != 0) return cannot_use(role, folder, system_reason(errno));
    const uid_t player = geteuid();
    if (S_ISLNK(link.st_mode) && link.st_uid != player)
        return cannot_use(role, folder,
                          "it is a symbolic link that belongs to another user (uid " + std::to_string(link.st_uid) + ")");
    struct stat named {};
    if (stat(folder.c_str(), &named) != 0) return cannot_use(role, folder, system_reason(errno));
    if (named.st_uid != player)
        return cannot_use(role, folder, std::string(S_ISLNK(link.st_mode) ? "the folder its link names" : "it") +
                                            " belongs to another user (uid " + std::to_string(named.st_uid) + ")");
    return {};
}

// Removes group and other bits from one entry where it has any. Symbolic links are left:
// their targets may be outside the folder. Answers the reason when it could not.
std::string keep_to_owner(const fs::directory_entry& entry) {
    std::error_code failed;
    const auto status = entry.symlink_status(failed);
    if (failed) return entry.path().string() + ": " + failed.message();
    if (fs::is_symlink(status) || (status.permissions() & shared_bits) == fs::perms::none) return {};
    fs::permissions(entry.path(), shared_bits, fs::perm_options::remove | fs::perm_options::nofollow, failed);
    if (failed) return "cannot make " + entry.path().string() + " private: " + failed.message();
    return {};
}

result<folder_outcome> make_private(const native_path& folder, std::string_view role,
                                    unchangeable_entries unchangeable) {
    if (auto owned = check_owner(folder, role); !owned) return std::move(owned).error_value();
    std::error_code failed;
    // The folder first: once it is 0700 no other account can add or swap entries below it.
    if (fs::status(folder, failed).permissions() != fs::perms::owner_all) {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, failed);
        if (failed) return cannot_use(role, folder, failed.message());
    }
    folder_outcome outcome;
    const bool leave = unchangeable == unchangeable_entries::leave;
    // Files the engine wrote before the folder was private, or under a wider umask.
    fs::recursive_directory_iterator walk(
        folder, leave ? fs::directory_options::skip_permission_denied : fs::directory_options::none, failed);
    for (; !failed && walk != fs::recursive_directory_iterator(); walk.increment(failed)) {
        const auto reason = keep_to_owner(*walk);
        if (reason.empty()) continue;
        if (!leave) return cannot_use(role, folder, reason);
        if (outcome.entries_left++ == 0) outcome.first_left = reason;
    }
    if (failed) return cannot_use(role, folder, failed.message());
    return outcome;
}

// O_EXCL fails on any existing name, a link included, and O_NOFOLLOW says so twice.
int create_probe(const native_path& file) {
    return open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

result<void> write_probe(const native_path& folder, std::string_view role) {
    const native_path file = folder + native_path(probe_name);
    int fd = create_probe(file);
    if (fd < 0 && errno == EEXIST) {
        // A probe left by a start that ended midway, or a name planted there: unlink
        // removes the name itself, never what a link names.
        if (unlink(file.c_str()) != 0)
            return cannot_use(role, folder, "cannot remove " + path_text(file) + ": " + system_reason(errno));
        fd = create_probe(file);
    }
    if (fd < 0) return cannot_use(role, folder, system_reason(errno));
    const auto written = write(fd, probe_text.data(), probe_text.size());
    const int write_error = written < 0 ? errno : ENOSPC;
    const bool wrote = written == static_cast<ssize_t>(probe_text.size());
    const bool closed = close(fd) == 0;
    const int close_error = errno;
    const bool removed = unlink(file.c_str()) == 0;
    const int remove_error = errno;
    if (!wrote) return cannot_use(role, folder, system_reason(write_error));
    if (!closed) return cannot_use(role, folder, system_reason(close_error));
    if (!removed) return cannot_use(role, folder, system_reason(remove_error));
    return {};
}
#endif
} // namespace

result<folder_outcome> prepare_profile_folder(const native_path& folder, std::string_view role, folder_access access,
                                              unchangeable_entries unchangeable) {
    if (auto made = create(folder, role); !made) return std::move(made).error_value();
    folder_outcome outcome;
    if (access == folder_access::owner_only) {
        auto kept = make_private(folder, role, unchangeable);
        if (!kept) return kept;
        outcome = std::move(*kept);
    }
    if (auto probed = write_probe(folder, role); !probed) return std::move(probed).error_value();
    return outcome;
}

result<void> check_identifier_names_a_folder(std::string_view identifier) {
    bool one_name = !identifier.empty() && identifier != "." && identifier != "..";
    for (const char c : identifier)
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20) one_name = false;
    if (one_name) return {};
    return make_error(error_code::invalid_input,
                      "the application identifier '" + std::string(identifier) + "' cannot name a data folder");
}

} // namespace shell
