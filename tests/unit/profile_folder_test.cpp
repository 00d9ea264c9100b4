// The profile folders: created as mkdir -p would, made private without following links
// out of them, and refused with the folder's name and the reason when they cannot be used.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "profile/profile_folder.hpp"
#include "temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using shell::folder_access;
using shell::prepare_profile_folder;
using shell::unchangeable_entries;

// An account that owns none of the test's files.
constexpr uid_t other_user = 65534;

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `work` in a child process under `other_user`, where the files root made are
// another account's; returns what it wrote.
std::string as_other_user(const std::function<std::string()>& work) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        const std::string text = setgid(other_user) == 0 && setuid(other_user) == 0 ? work() : "cannot change user";
        [[maybe_unused]] const auto ignored = write(pipe_ends[1], text.data(), text.size());
        _exit(0);
    }
    close(pipe_ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
}

class ProfileFolder : public shell::testing::temp_folder_test {
protected:
    static void write(const fs::path& file, fs::perms mode) {
        std::ofstream(file) << "data";
        fs::permissions(file, mode);
    }
    static fs::perms mode(const fs::path& path) { return fs::symlink_status(path).permissions(); }
};

constexpr auto rw_r_r = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
constexpr auto rw = fs::perms::owner_read | fs::perms::owner_write;

TEST_F(ProfileFolder, CreatesMissingFoldersAndKeepsOnlyTheLastToTheOwner) {
    const auto folder = root / "share" / "com.example.app";
    ASSERT_TRUE(prepare_profile_folder(folder, "data folder", folder_access::owner_only));

    EXPECT_EQ(mode(folder), fs::perms::owner_all);
    // The parent is the player's, made as mkdir -p makes it.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(mode(root / "share"), static_cast<fs::perms>(0777 & ~mask));
    EXPECT_TRUE(fs::is_empty(folder)) << "the probe file is removed";
}

TEST_F(ProfileFolder, TightensAnExistingFolderAndWhatIsInItButNotWhatLinksPointAt) {
    const auto folder = root / "app";
    const auto outside = root / "outside.txt";
    fs::permissions(root, static_cast<fs::perms>(0755));
    fs::create_directories(folder / "storage" / "deep");
    fs::permissions(folder, fs::perms::all);
    fs::permissions(folder / "storage", static_cast<fs::perms>(0755));
    write(folder / "cookies.sqlite", rw_r_r);
    write(folder / "storage" / "deep" / "local.sqlite3", fs::perms::all);
    write(folder / "owner-read-only", fs::perms::owner_read | fs::perms::group_read);
    write(outside, rw_r_r);
    fs::create_symlink(outside, folder / "link-to-file");
    fs::create_directory_symlink(root, folder / "link-to-parent");

    ASSERT_TRUE(prepare_profile_folder(folder, "data folder", folder_access::owner_only));

    EXPECT_EQ(mode(folder), fs::perms::owner_all);
    EXPECT_EQ(mode(folder / "storage"), fs::perms::owner_all);
    EXPECT_EQ(mode(folder / "storage" / "deep"), static_cast<fs::perms>(0700));
    EXPECT_EQ(mode(folder / "cookies.sqlite"), rw);
    EXPECT_EQ(mode(folder / "storage" / "deep" / "local.sqlite3"), fs::perms::owner_all);
    EXPECT_EQ(mode(folder / "owner-read-only"), fs::perms::owner_read) << "owner bits are left as they were";
    EXPECT_EQ(mode(outside), rw_r_r) << "a link's target outside the folder is not touched";
    EXPECT_EQ(mode(root), static_cast<fs::perms>(0755)) << "a link to the parent is not followed";
    EXPECT_TRUE(fs::is_symlink(folder / "link-to-file"));
}

TEST_F(ProfileFolder, InheritedAccessLeavesModesAlone) {
    const auto folder = root / "app";
    fs::create_directory(folder);
    fs::permissions(folder, static_cast<fs::perms>(0755));
    write(folder / "file", rw_r_r);

    ASSERT_TRUE(prepare_profile_folder(folder, "data folder", folder_access::inherited));

    EXPECT_EQ(mode(folder), static_cast<fs::perms>(0755));
    EXPECT_EQ(mode(folder / "file"), rw_r_r);
    EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), "file") << "only the player's file is left";
}

TEST_F(ProfileFolder, AFolderThatCannotBeMadeIsRefusedWithItsNameAndTheReason) {
    write(root / "file", rw);
    const struct {
        const char* what;
        fs::path folder;
        const char* role;
    } cases[] = {
        {"under a regular file", root / "file" / "com.example.app", "data folder"},
        {"deeper under a regular file", root / "file" / "share" / "com.example.app", "cache folder"},
        {"a regular file in its place", root / "file", "data folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto access : {folder_access::owner_only, folder_access::inherited}) {
            const auto ready = prepare_profile_folder(c.folder, c.role, access);
            ASSERT_FALSE(ready);
            EXPECT_EQ(ready.error_value().message,
                      "cannot use the " + std::string(c.role) + " " + c.folder.string() + ": Not a directory");
        }
    }
    EXPECT_EQ(mode(root / "file"), rw) << "nothing changed";
}

TEST_F(ProfileFolder, TheProbeNeverOpensANameThatIsAlreadyThere) {
    const auto folder = root / "app";
    const auto probe = folder / ".write-check";
    const auto kept = root / "kept.txt";
    const auto missing = root / "never-made";
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"a link to the player's file", [&] { fs::create_symlink(kept, probe); }},
        {"a link to a name that does not exist", [&] { fs::create_symlink(missing, probe); }},
        {"a probe left by an earlier start", [&] { std::ofstream(probe) << "stale"; }},
    };
    for (const auto access : {folder_access::owner_only, folder_access::inherited}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            fs::create_directories(folder);
            std::ofstream(kept) << "keep";
            c.plant();
            const auto ready = prepare_profile_folder(folder, "data folder", access);
            EXPECT_TRUE(ready) << ready.error_value().message;
            EXPECT_EQ(read(kept), "keep") << "the link's target is not written";
            EXPECT_FALSE(fs::exists(fs::symlink_status(missing))) << "nothing is made where a link points";
            EXPECT_FALSE(fs::exists(fs::symlink_status(probe))) << "the probe's name is gone";
        }
    }
    // A folder in the probe's place is an error, not a probe.
    fs::create_directories(probe / "inside");
    const auto ready = prepare_profile_folder(folder, "data folder", folder_access::owner_only);
    ASSERT_FALSE(ready);
    EXPECT_EQ(ready.error_value().message,
              "cannot use the data folder " + folder.string() + ": cannot remove " + probe.string() + ": Is a directory");
    EXPECT_TRUE(fs::exists(probe / "inside"));
}

TEST_F(ProfileFolder, AFolderOfAnotherAccountIsRefusedAndLinksOnlyWhenBothAreThePlayers) {
    if (geteuid() != 0) GTEST_SKIP() << "giving files to another account needs root";
    const auto theirs = root / "theirs";
    const auto ours = root / "ours";
    fs::create_directory(theirs);
    fs::permissions(theirs, static_cast<fs::perms>(0755));
    ASSERT_EQ(chown(theirs.c_str(), other_user, other_user), 0);
    fs::create_directory(ours);
    fs::permissions(ours, static_cast<fs::perms>(0755));
    const auto their_link = root / "their-link";
    fs::create_directory_symlink(ours, their_link);
    ASSERT_EQ(lchown(their_link.c_str(), other_user, other_user), 0);
    const auto link_to_theirs = root / "link-to-theirs";
    fs::create_directory_symlink(theirs, link_to_theirs);
    const struct {
        const char* what;
        fs::path folder;
        const char* reason;
    } cases[] = {
        {"a folder of another account", theirs, "it belongs to another user (uid 65534)"},
        {"another account's link to the player's folder", their_link,
         "it is a symbolic link that belongs to another user (uid 65534)"},
        {"the player's link to another account's folder", link_to_theirs,
         "the folder its link names belongs to another user (uid 65534)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* role : {"data folder", "cache folder"}) {
            const auto ready = prepare_profile_folder(c.folder, role, folder_access::owner_only,
                                                      unchangeable_entries::leave);
            ASSERT_FALSE(ready);
            EXPECT_EQ(ready.error_value().message,
                      "cannot use the " + std::string(role) + " " + c.folder.string() + ": " + c.reason);
        }
    }
    EXPECT_EQ(mode(theirs), static_cast<fs::perms>(0755)) << "nothing changed";
    EXPECT_EQ(mode(ours), static_cast<fs::perms>(0755)) << "nothing changed";
    EXPECT_TRUE(fs::is_empty(theirs));

    // The player's own link to the player's own folder: the player's way to keep the
    // profile on another disk.
    const auto own_link = root / "own-link";
    fs::create_directory_symlink(ours, own_link);
    const auto ready = prepare_profile_folder(own_link, "data folder", folder_access::owner_only);
    ASSERT_TRUE(ready) << ready.error_value().message;
    EXPECT_EQ(mode(ours), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_symlink(own_link));
}

TEST_F(ProfileFolder, EntriesThePlayerCannotChangeAreLeftInTheCacheAndRefusedInTheData) {
    if (geteuid() != 0) GTEST_SKIP() << "files of another account need root to make";
    // The player is `other_user` here; root's files, as a run under sudo leaves them.
    fs::permissions(root, static_cast<fs::perms>(0755));
    const auto folder = root / "cache";
    fs::create_directories(folder / "sub");
    ASSERT_EQ(chown(folder.c_str(), other_user, other_user), 0);
    fs::permissions(folder, fs::perms::owner_all);
    write(folder / "root-file", rw_r_r);
    fs::permissions(folder / "sub", static_cast<fs::perms>(0755));
    write(folder / "sub" / "deeper", rw_r_r);
    write(folder / "sub" / "private", rw);

    const auto outcome = as_other_user([&] {
        auto cache = prepare_profile_folder(folder, "cache folder", folder_access::owner_only, unchangeable_entries::leave);
        if (!cache) return "error: " + cache.error_value().message;
        auto data = prepare_profile_folder(folder, "data folder", folder_access::owner_only);
        return std::to_string(cache->entries_left) + "|" + cache->first_left.substr(0, 11) + "|" +
               (data ? std::string("data accepted") : data.error_value().message);
    });
    // Three left (the private file needs no change); the data folder's error names one.
    const std::string data_error = "cannot use the data folder " + folder.string() + ": cannot make " + folder.string();
    EXPECT_EQ(outcome.substr(0, outcome.find('|', 2) + 1), "3|cannot make|") << outcome;
    EXPECT_EQ(outcome.substr(outcome.find('|', 2) + 1, data_error.size()), data_error) << outcome;
    EXPECT_NE(outcome.find("private: Operation not permitted"), std::string::npos) << outcome;
    EXPECT_EQ(mode(folder / "root-file"), rw_r_r);
    EXPECT_FALSE(fs::exists(folder / ".write-check"));
}

} // namespace

namespace {

TEST(ProfileIdentifier, MustNameOneFolderOnEveryPlatform) {
    struct row {
        std::string identifier;
        bool names_one_folder;
    };
    const row rows[] = {
        {"com.quillabront.desktop", true}, {"quillabront-2", true}, {"..quillabront", true},
        {"", false}, {".", false}, {"..", false}, {"com/quillabront", false}, {"com\\quillabront", false},
        {"C:quillabront", false}, {"quillabront\n", false}, {std::string("quill\0abront", 12), false},
    };
    for (const auto& r : rows) {
        const auto checked = shell::check_identifier_names_a_folder(r.identifier);
        EXPECT_EQ(static_cast<bool>(checked), r.names_one_folder) << r.identifier;
        if (!checked) {
            EXPECT_EQ(checked.error_value().code, shell::error_code::invalid_input);
            EXPECT_EQ(checked.error_value().message,
                      "the application identifier '" + r.identifier + "' cannot name a data folder");
        }
    }
}

} // namespace
