// A database file that is no SQLite file is moved aside with its journals; anything
// SQLite itself would open is left where it is.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "profile/damaged_database.hpp"
#include "temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using shell::set_aside_if_damaged;

class DamagedDatabase : public shell::testing::temp_folder_test {
protected:
    void SetUp() override {
        temp_folder_test::SetUp();
        file = root / "cookies.sqlite";
    }

    void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::set<std::string> names() {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(root)) found.insert(entry.path().filename().string());
        return found;
    }

    fs::path file;
};

const std::string sqlite_start = std::string("SQLite format 3\0", 16) + std::string(84, '\x01');

TEST_F(DamagedDatabase, WhatSqliteOpensStaysWhereItIs) {
    const struct {
        const char* what;
        const char* contents;  // nullptr: no file
        std::size_t size;
    } cases[] = {
        {"no file", nullptr, 0},
        {"an empty file, which SQLite starts afresh", "", 0},
        {"a database", sqlite_start.data(), sqlite_start.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        if (c.contents) write(file, std::string(c.contents, c.size));
        const auto before = names();
        const auto moved = set_aside_if_damaged(file);
        ASSERT_TRUE(moved);
        EXPECT_FALSE(*moved);
        EXPECT_EQ(names(), before);
    }
}

TEST_F(DamagedDatabase, GarbageIsMovedAsideWithItsJournals) {
    for (const std::string garbage : {std::string("\x9cnot a database\xff", 17), std::string("SQLite"),
                                      std::string("SQLite format 2") + std::string(100, '\0')}) {
        SCOPED_TRACE(garbage);
        for (const auto& entry : fs::directory_iterator(root)) fs::remove(entry.path());
        write(file, garbage);
        write(root / "cookies.sqlite-journal", "journal");
        write(root / "cookies.sqlite.damaged-wal", "from an older damage");
        write(root / "other.sqlite", "not ours");

        const auto moved = set_aside_if_damaged(file);
        ASSERT_TRUE(moved);
        EXPECT_TRUE(*moved);
        EXPECT_EQ(names(), (std::set<std::string>{"cookies.sqlite.damaged", "cookies.sqlite.damaged-journal",
                                                  "other.sqlite"}));
        EXPECT_EQ(read(root / "cookies.sqlite.damaged"), garbage) << "kept, not destroyed";
        EXPECT_EQ(read(root / "cookies.sqlite.damaged-journal"), "journal");
    }
}

} // namespace
