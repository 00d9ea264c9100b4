#include "profile/profile_folder.hpp"

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

namespace shell {

namespace fs = std::filesystem;

namespace {
constexpr auto shared_bits = fs::perms::group_all | fs::perms::others_all;
constexpr std::string_view probe_name = ".write-check";

// UTF-8 on every platform; the Windows path is wide.
std::string shown(const fs::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

error cannot_use(std::string_view role, const fs::path& folder, const std::string& reason) {
    return make_error(error_code::platform, "cannot use the " + std::string(role) + " " + shown(folder) + ": " + reason);
}

// The stream library keeps the system's reason in errno; say something when it did not.
std::string last_reason() {
    return errno != 0 ? std::generic_category().message(errno) : std::string("it cannot be written");
}

result<void> create(const fs::path& folder, std::string_view role) {
    std::error_code failed;
    fs::create_directories(folder, failed);
    if (failed) return cannot_use(role, folder, failed.message());
    if (!fs::is_directory(folder, failed))
        return cannot_use(role, folder, std::make_error_code(std::errc::not_a_directory).message());
    return {};
}

// Removes group and other bits from one entry where it has any. Symbolic links are left:
// their targets may be outside the folder.
result<void> keep_to_owner(const fs::directory_entry& entry, std::string_view role, const fs::path& folder) {
    std::error_code failed;
    const auto status = entry.symlink_status(failed);
    if (failed) return cannot_use(role, folder, shown(entry.path()) + ": " + failed.message());
    if (fs::is_symlink(status) || (status.permissions() & shared_bits) == fs::perms::none) return {};
    fs::permissions(entry.path(), shared_bits, fs::perm_options::remove | fs::perm_options::nofollow, failed);
    if (failed) return cannot_use(role, folder, "cannot make " + shown(entry.path()) + " private: " + failed.message());
    return {};
}

result<void> make_private(const fs::path& folder, std::string_view role) {
    std::error_code failed;
    // The folder first: once it is 0700 no other account can add or swap entries below it.
    if (fs::status(folder, failed).permissions() != fs::perms::owner_all) {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, failed);
        if (failed) return cannot_use(role, folder, failed.message());
    }
    // Files the engine wrote before the folder was private, or under a wider umask.
    fs::recursive_directory_iterator walk(folder, fs::directory_options::none, failed);
    for (; !failed && walk != fs::recursive_directory_iterator(); walk.increment(failed))
        if (auto kept = keep_to_owner(*walk, role, folder); !kept) return kept;
    if (failed) return cannot_use(role, folder, failed.message());
    return {};
}

result<void> probe(const fs::path& folder, std::string_view role) {
    const auto file = folder / probe_name;
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out << "ok" << std::flush;
    if (out) out.close();
    const bool written = !out.fail();
    const auto reason = written ? std::string() : last_reason();
    std::error_code failed;
    fs::remove(file, failed);
    if (!written) return cannot_use(role, folder, reason);
    if (failed) return cannot_use(role, folder, failed.message());
    return {};
}
} // namespace

result<void> prepare_profile_folder(const fs::path& folder, std::string_view role, folder_access access) {
    if (auto made = create(folder, role); !made) return made;
    if (access == folder_access::owner_only)
        if (auto kept = make_private(folder, role); !kept) return kept;
    return probe(folder, role);
}

} // namespace shell
