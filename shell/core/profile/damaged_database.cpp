#include "profile/damaged_database.hpp"

#include <array>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace shell {

namespace fs = std::filesystem;

namespace {
// The explicit length keeps the closing zero byte, which belongs to the header; without it the
// view would end after 15 characters.
constexpr std::string_view sqlite_header{"SQLite format 3\0", 16};
constexpr std::array<std::string_view, 3> journals{"-journal", "-wal", "-shm"};

std::string shown(const fs::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path with_suffix(fs::path file, std::string_view suffix) {
    file += std::string(suffix);
    return file;
}
} // namespace

bool looks_like_sqlite(const fs::path& file) {
    std::error_code failed;
    const auto size = fs::file_size(file, failed);
    // A size that cannot be read counts as undamaged, so a missing file is left alone.
    if (failed || size == 0) return true;
    std::array<char, sqlite_header.size()> start{};
    std::ifstream in(file, std::ios::binary);
    in.read(start.data(), start.size());
    // Unreadable is the engine's to report; only what was read and differs counts as damage.
    if (!in && in.gcount() == 0) return true;
    // A file shorter than the header compares unequal, so one of 5 bytes counts as damaged.
    return std::string_view(start.data(), static_cast<std::size_t>(in.gcount())) == sqlite_header;
}

result<bool> set_aside_if_damaged(const fs::path& file) {
    if (looks_like_sqlite(file)) return false;
    for (const auto suffix : journals) {
        const auto from = with_suffix(file, suffix);
        const auto to = with_suffix(file, ".damaged" + std::string(suffix));
        std::error_code failed;
        // symlink_status looks at the link itself, so a dangling link still counts as a journal to
        // move.
        if (!fs::exists(fs::symlink_status(from, failed))) {
            fs::remove(to, failed);  // an older set's leftover must not pass for this one's
            continue;
        }
        fs::rename(from, to, failed);
        if (!failed) continue;
        std::error_code unremoved;
        fs::remove(from, unremoved);
        if (unremoved)
            return make_error(error_code::platform, "cannot move the damaged " + shown(from) +
                                                        " aside: " + failed.message() + "; nor remove it: " +
                                                        unremoved.message());
    }
    std::error_code failed;
    // The database goes last so that a failed attempt can be repeated: the damaged file still has
    // its own name, and the next call finds it again.
    fs::rename(file, with_suffix(file, ".damaged"), failed);
    if (failed)
        return make_error(error_code::platform, "cannot move the damaged " + shown(file) + " aside: " + failed.message());
    return true;
}

result<void> remove_stale_journals(const fs::path& file) {
    std::error_code failed;
    if (fs::exists(fs::symlink_status(file, failed))) return {};
    for (const auto suffix : journals) {
        const auto journal = with_suffix(file, suffix);
        // Removing a file that does not exist is no error, so absent journals need no check.
        fs::remove(journal, failed);
        if (failed)
            return make_error(error_code::platform, "cannot remove the stale journal " + shown(journal) +
                                                        " beside the missing database: " + failed.message());
    }
    return {};
}

result<std::optional<std::string>> prepare_cookie_database(const fs::path& file) {
    std::optional<std::string> notice;
    // The engine's cookie store fails on every write to a file that is no database, so the
    // backup cookies would not outlive the run; local storage still holds the keys, and the
    // page writes their backups again into a fresh file.
    if (auto moved = set_aside_if_damaged(file); !moved)
        notice = moved.error_value().message + "; the cookies of this run will not be kept.";
    else if (*moved)
        notice = "The cookie database " + shown(file) + " could not be read; moved it aside and started a new one.";
    if (auto journals = remove_stale_journals(file); !journals) return std::move(journals).error_value();
    return notice;
}

} // namespace shell
