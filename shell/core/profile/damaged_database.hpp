#pragma once
// A database file of the engine's that is no database at all (overwritten, truncated into
// another file's bytes) is moved aside before the engine opens it: the engine's cookie
// store would otherwise keep failing on it and never write cookies again.

#include <filesystem>

#include "shell/result.hpp"

namespace shell {

// True when `file` is missing, empty (SQLite starts it afresh) or starts with SQLite's
// file header.
bool looks_like_sqlite(const std::filesystem::path& file);

// Renames `file` and its journal files ("-journal", "-wal", "-shm") to "<file>.damaged…",
// replacing an earlier set, when `file` does not look like SQLite. Answers whether it did.
result<bool> set_aside_if_damaged(const std::filesystem::path& file);

} // namespace shell
