// The profile folders: created as mkdir -p would, made private without following links
// out of them, and refused with the folder's name and the reason when they cannot be used.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "profile/profile_folder.hpp"
#include "temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using shell::folder_access;
using shell::prepare_profile_folder;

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

} // namespace
