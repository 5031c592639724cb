#pragma once

// The hive's file: making it so that no other process ever sees it half
// made, telling one of our hives from any other file, and opening the
// connection every call goes through. Internal to the SQLite store.

#include "registry/RegistryTypes.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace reg::hive {

// The id of the root key every hive is made with; no call deletes it.
inline constexpr std::int64_t kRootId = 1;

// Whether `fold` is one the hive keeps beside `name`: the name's fold, or
// the fold of a version 1 hive, which lowered ASCII letters alone, where a
// refold could not give the name its own because a sibling had it. No call
// keeps any other; another program's writes may.
bool isKeptFold(std::string_view name, std::string_view fold);

// Whether a value row's name, beside its fold, is one a call could have
// written and can read back by that name: at most kMaxValueNameLength
// characters without a NUL, beside a fold the hive keeps. A value that is
// not so would be listed and then not found, or found under another name.
bool isReadableValueName(std::string_view name, std::string_view fold);

// What a statement or a call does to the hive: only work that may write
// takes the write lock, and an I/O error in it is one of writing.
enum class Work { Reading, Writing };

// The result a call gives for what SQLite answered.
Result fromSqlite(int rc, Work work);

// The time now as a key's last write is kept: 100-ns intervals since
// 1601-01-01 UTC.
std::uint64_t fileTimeNow();

// What SQLite calls while a lock it needs is held elsewhere.
struct BusyHandler {
    int (*call)(void* context, int count);
    void* context;
};

// Readies the path for opening: makes its missing folders (0700) and
// refuses a folder that is not private, clears away the builds of killed
// processes, and builds a new empty hive where no file is. A file that is
// there is left as it is, whatever it holds.
Result ensureFile(const std::string& path, BusyHandler busy);

// How long one statement of the hive may run before it is stopped. A call on
// the largest hive a program could keep takes a fraction of this; only a
// file made to trap its reader runs so long, and it then answers BadDatabase
// instead of holding the program for ever.
inline constexpr std::chrono::seconds kStatementTimeLimit{10};

// Opens a connection to `file` (or SqliteHive::kInMemory) that waits through
// `busy`, knows the SQL functions the hive's queries use, stops any statement
// that runs past `statementLimit` with SQLITE_INTERRUPT, and runs none of the
// triggers or views another program may have put in the file.
Result openConnection(const std::string& file, BusyHandler busy, sqlite3** out,
                      std::chrono::milliseconds statementLimit = kStatementTimeLimit);

// Gives an empty database the tables and the root key of an empty hive.
Result initialise(sqlite3* db);

// Whether an opened file is one of our hives: its identity and text
// encoding, exactly the tables the hive makes (and the objects SQLite makes
// for them) and nothing else, and its root key. BadDatabase for any other
// file, which is then left as it is. A hive of ours is then readied for use:
// one in write-ahead-log mode is put back to the rollback journal, which
// waits through `busy` for other connections to the file to close and gives
// Busy while one stays open; a version 1 hive is refolded.
Result checkSchema(sqlite3* db, BusyHandler busy);

// What the file's header says of the way it is kept: its journal (the
// write-ahead log or the rollback journal) and the version of its schema,
// which SQLite moves on at every change to the tables. Read without a lock,
// between transactions, to tell whether another program has changed either
// since the file was checked. A header that cannot be read gives version 0,
// which no hive's schema has.
struct FileLayout {
    bool writeAheadLog = false;
    std::uint32_t schemaVersion = 0;
    bool operator==(const FileLayout& other) const = default;
};
FileLayout layoutOf(sqlite3* db);

}  // namespace reg::hive
