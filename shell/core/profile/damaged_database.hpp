#pragma once
// A database file of the engine's that is no database at all (overwritten, truncated into
// another file's bytes) is moved aside before the engine opens it: the engine's cookie
// store would otherwise keep failing on it and never write cookies again.

#include <filesystem>
#include <optional>
#include <string>

#include "shell/result.hpp"

namespace shell {

// True when `file` is missing, empty (SQLite starts it afresh) or starts with SQLite's
// file header.
bool looks_like_sqlite(const std::filesystem::path& file);

// Renames `file` and its journal files ("-journal", "-wal", "-shm") to "<file>.damaged…",
// replacing an earlier set, when `file` does not look like SQLite. Answers whether it did.
// The journals go first, and one that cannot be renamed is removed: a journal left beside
// the fresh database would be read into it. When a journal can go neither way, the
// database stays where it is too, and the error says which file.
result<bool> set_aside_if_damaged(const std::filesystem::path& file);

// Removes journal files left beside no database (by a damaged set that an earlier version
// moved aside only in part, or by a player who deleted the database alone): SQLite would
// replay them into the database it starts afresh. An error names one that stays.
result<void> remove_stale_journals(const std::filesystem::path& file);

// The engine's cookie database as both backends ready it before the engine opens it: set
// aside when damaged, and its stale journals removed. Answers the line the player is told
// on the standard error stream, or nothing when all was well. A database that cannot be set
// aside is told and the start goes on (this run's cookies are then not kept); a stale
// journal that stays is an error, which stops the start.
result<std::optional<std::string>> prepare_cookie_database(const std::filesystem::path& file);

} // namespace shell
