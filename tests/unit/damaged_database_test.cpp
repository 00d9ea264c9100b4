// A database file that is no SQLite file is moved aside with its journals; anything
// SQLite itself would open is left where it is.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "profile/damaged_database.hpp"
#include "temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using shell::remove_stale_journals;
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

TEST_F(DamagedDatabase, AJournalThatCannotBeMovedAsideIsRemovedAndNeverLeftBesideAFreshDatabase) {
    write(file, "garbage");
    write(root / "cookies.sqlite-wal", "old log");
    write(root / "cookies.sqlite-shm", "old index");
    // A folder with something in it where the log would go: the rename fails.
    fs::create_directories(root / "cookies.sqlite.damaged-wal" / "x");

    const auto moved = set_aside_if_damaged(file);
    ASSERT_TRUE(moved) << moved.error_value().message;
    EXPECT_TRUE(*moved);
    EXPECT_EQ(names(), (std::set<std::string>{"cookies.sqlite.damaged", "cookies.sqlite.damaged-wal",
                                              "cookies.sqlite.damaged-shm"}));
    EXPECT_EQ(read(root / "cookies.sqlite.damaged-shm"), "old index");
}

TEST_F(DamagedDatabase, AJournalThatCanGoNeitherWayKeepsTheDatabaseWhereItIs) {
    write(file, "garbage");
    fs::create_directories(root / "cookies.sqlite-wal" / "a");
    fs::create_directories(root / "cookies.sqlite.damaged-wal" / "b");

    const auto moved = set_aside_if_damaged(file);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error_value().message.rfind("cannot move the damaged " + (root / "cookies.sqlite-wal").string() +
                                                    " aside: ",
                                                0),
              0u)
        << moved.error_value().message;
    EXPECT_NE(moved.error_value().message.find("; nor remove it: "), std::string::npos);
    EXPECT_EQ(read(file), "garbage") << "the database stays beside its journal";
}

TEST_F(DamagedDatabase, JournalsBesideNoDatabaseAreRemoved) {
    const struct {
        const char* what;
        bool database;
        std::set<std::string> left;
    } cases[] = {
        {"no database: its journals are stale", false, {"other.sqlite-wal"}},
        {"a database: its journals are its own", true,
         {"cookies.sqlite", "cookies.sqlite-journal", "cookies.sqlite-wal", "cookies.sqlite-shm", "other.sqlite-wal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(root)) fs::remove(entry.path());
        if (c.database) write(file, sqlite_start);
        for (const char* name : {"cookies.sqlite-journal", "cookies.sqlite-wal", "cookies.sqlite-shm", "other.sqlite-wal"})
            write(root / name, "log");
        const auto removed = remove_stale_journals(file);
        ASSERT_TRUE(removed) << removed.error_value().message;
        EXPECT_EQ(names(), c.left);
    }
    // One that cannot be removed is named in the error.
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    fs::create_directories(root / "cookies.sqlite-wal" / "x");
    const auto removed = remove_stale_journals(file);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error_value().message, "cannot remove the stale journal " + (root / "cookies.sqlite-wal").string() +
                                                 " beside the missing database: Directory not empty");
}

} // namespace

namespace {

TEST_F(DamagedDatabase, TheCookieDatabaseIsReadiedWithOneLineForThePlayer) {
    const std::string moved_line =
        "The cookie database " + file.string() + " could not be read; moved it aside and started a new one.";
    const struct {
        const char* what;
        std::optional<std::string> database;  // nothing: no file
        bool stale_journal;
        std::optional<std::string> told;
        std::set<std::string> left;
    } cases[] = {
        {"a database", sqlite_start, false, std::nullopt, {"cookies.sqlite"}},
        {"no database yet", std::nullopt, false, std::nullopt, {}},
        {"no database, a journal left", std::nullopt, true, std::nullopt, {}},
        {"a damaged one", std::string("garbage"), true, moved_line, {"cookies.sqlite.damaged", "cookies.sqlite.damaged-wal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
        if (c.database) write(file, *c.database);
        if (c.stale_journal) write(root / "cookies.sqlite-wal", "log");
        const auto readied = shell::prepare_cookie_database(file);
        ASSERT_TRUE(readied) << readied.error_value().message;
        EXPECT_EQ(*readied, c.told);
        EXPECT_EQ(names(), c.left);
    }
}

TEST_F(DamagedDatabase, ADamagedCookieDatabaseThatStaysIsToldAndTheStartGoesOn) {
    write(file, "garbage");
    fs::create_directories(root / "cookies.sqlite-wal" / "a");
    fs::create_directories(root / "cookies.sqlite.damaged-wal" / "b");
    const auto readied = shell::prepare_cookie_database(file);
    ASSERT_TRUE(readied) << readied.error_value().message;
    ASSERT_TRUE(*readied);
    EXPECT_EQ((*readied)->rfind("cannot move the damaged ", 0), 0u) << **readied;
    EXPECT_TRUE((*readied)->ends_with("; the cookies of this run will not be kept.")) << **readied;
}

TEST_F(DamagedDatabase, AStaleJournalThatStaysStopsTheStart) {
    fs::create_directories(root / "cookies.sqlite-journal" / "a");
    const auto readied = shell::prepare_cookie_database(file);
    ASSERT_FALSE(readied);
    EXPECT_NE(readied.error_value().message.find("cannot remove the stale journal"), std::string::npos)
        << readied.error_value().message;
}

} // namespace
