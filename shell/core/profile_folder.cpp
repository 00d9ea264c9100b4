#include "profile_folder.hpp"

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

namespace fs = std::filesystem;

namespace {
constexpr auto shared_bits = fs::perms::group_all | fs::perms::others_all;
constexpr std::string_view probe_name = ".write-check";
constexpr std::string_view probe_text = "ok";

// UTF-8 on every platform; the Windows path is wide.
std::string shown(const fs::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

error cannot_use(std::string_view role, const fs::path& folder, const std::string& reason) {
    return make_error(error_code::platform, "cannot use the " + std::string(role) + " " + shown(folder) + ": " + reason);
}

result<void> create(const fs::path& folder, std::string_view role) {
    std::error_code failed;
    fs::create_directories(folder, failed);
    if (failed) return cannot_use(role, folder, failed.message());
    if (!fs::is_directory(folder, failed))
        return cannot_use(role, folder, std::make_error_code(std::errc::not_a_directory).message());
    return {};
}

#ifdef _WIN32
// Folders there keep what LocalAppData passes on; owner_only is not used.
result<void> check_owner(const fs::path&, std::string_view) { return {}; }

std::string system_reason(DWORD code) { return std::system_category().message(static_cast<int>(code)); }

// CREATE_NEW fails on any existing name, a link included, so nothing else is opened.
result<void> write_probe(const fs::path& file, const fs::path& folder, std::string_view role) {
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
        // A probe left by a start that ended midway, or a name planted there: the name
        // itself goes, never what a link names.
        if (!DeleteFileW(file.c_str()))
            return cannot_use(role, folder, "cannot remove " + shown(file) + ": " + system_reason(GetLastError()));
        handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) return cannot_use(role, folder, system_reason(GetLastError()));
    DWORD written = 0;
    const bool wrote = WriteFile(handle, probe_text.data(), static_cast<DWORD>(probe_text.size()), &written, nullptr) &&
                       written == probe_text.size();
    const DWORD write_error = wrote ? ERROR_SUCCESS : GetLastError();
    const bool closed = CloseHandle(handle);
    const DWORD close_error = closed ? ERROR_SUCCESS : GetLastError();
    const bool removed = DeleteFileW(file.c_str());
    if (!wrote) return cannot_use(role, folder, system_reason(write_error));
    if (!closed) return cannot_use(role, folder, system_reason(close_error));
    if (!removed) return cannot_use(role, folder, system_reason(GetLastError()));
    return {};
}
#else
std::string system_reason(int code) { return std::generic_category().message(code); }

// The folder must be the player's; a link in its place too, and what it names.
result<void> check_owner(const fs::path& folder, std::string_view role) {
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

// O_EXCL fails on any existing name, a link included, and O_NOFOLLOW says so twice.
int create_probe(const fs::path& file) {
    return open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

result<void> write_probe(const fs::path& file, const fs::path& folder, std::string_view role) {
    int fd = create_probe(file);
    if (fd < 0 && errno == EEXIST) {
        // A probe left by a start that ended midway, or a name planted there: unlink
        // removes the name itself, never what a link names.
        if (unlink(file.c_str()) != 0)
            return cannot_use(role, folder, "cannot remove " + shown(file) + ": " + system_reason(errno));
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

// Removes group and other bits from one entry where it has any. Symbolic links are left:
// their targets may be outside the folder. Answers the reason when it could not.
std::string keep_to_owner(const fs::directory_entry& entry) {
    std::error_code failed;
    const auto status = entry.symlink_status(failed);
    if (failed) return shown(entry.path()) + ": " + failed.message();
    if (fs::is_symlink(status) || (status.permissions() & shared_bits) == fs::perms::none) return {};
    fs::permissions(entry.path(), shared_bits, fs::perm_options::remove | fs::perm_options::nofollow, failed);
    if (failed) return "cannot make " + shown(entry.path()) + " private: " + failed.message();
    return {};
}

result<folder_outcome> make_private(const fs::path& folder, std::string_view role, unchangeable_entries unchangeable) {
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
} // namespace

result<folder_outcome> prepare_profile_folder(const fs::path& folder, std::string_view role, folder_access access,
                                              unchangeable_entries unchangeable) {
    if (auto made = create(folder, role); !made) return std::move(made).error_value();
    folder_outcome outcome;
    if (access == folder_access::owner_only) {
        if (auto owned = check_owner(folder, role); !owned) return std::move(owned).error_value();
        auto kept = make_private(folder, role, unchangeable);
        if (!kept) return kept;
        outcome = std::move(*kept);
    }
    if (auto probed = write_probe(folder / probe_name, folder, role); !probed) return std::move(probed).error_value();
    return outcome;
}

} // namespace shell
