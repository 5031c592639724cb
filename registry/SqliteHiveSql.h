#pragma once

// Every statement the SQLite hive runs, each id beside its text. Internal to
// the SQLite store.

#include <array>
#include <cstddef>

namespace reg::hive {

enum Sql : std::size_t {
    Begin,
    BeginImmediate,
    Commit,
    Rollback,
    Savepoint,
    Release,
    RollbackToSavepoint,
    KeyAlive,
    FindChild,
    InsertKey,
    Touch,
    HasChild,
    ParentOf,
    DeleteValuesOf,
    DeleteKeyRow,
    UpsertValue,
    SelectValue,
    DeleteValue,
    NthChild,
    ChildFrom,
    ChildAfter,
    NthValue,
    ValueFrom,
    ValueAfter,
    ChildInfo,
    ValueInfo,
    Written,
    DataVersion,
    RootCheck,
    ValuesOfKey,
    SqlCount
};

struct SqlText {
    Sql id;
    const char* text;
};

inline constexpr std::array<SqlText, SqlCount> kSql = {{
    {Begin, "BEGIN"},
    {BeginImmediate, "BEGIN IMMEDIATE"},
    {Commit, "COMMIT"},
    {Rollback, "ROLLBACK"},
    {Savepoint, "SAVEPOINT call"},
    {Release, "RELEASE call"},
    {RollbackToSavepoint, "ROLLBACK TO call"},
    {KeyAlive, "SELECT 1 FROM keys WHERE id = ?1"},
    {FindChild, "SELECT id, name, fold FROM keys WHERE parent = ?1 AND fold = ?2"},
    {InsertKey, "INSERT INTO keys(parent, name, fold, written) VALUES(?1, ?2, ?3, ?4)"},
    {Touch, "UPDATE keys SET written = ?2 WHERE id = ?1"},
    {HasChild, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1"},
    {ParentOf, "SELECT parent FROM keys WHERE id = ?1"},
    {DeleteValuesOf, "DELETE FROM vals WHERE key = ?1"},
    {DeleteKeyRow, "DELETE FROM keys WHERE id = ?1"},
    {UpsertValue,
     "INSERT INTO vals(key, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
     "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data"},
    {SelectValue, "SELECT type, data, name, fold FROM vals WHERE key = ?1 AND fold = ?2"},
    {DeleteValue, "DELETE FROM vals WHERE key = ?1 AND fold = ?2"},
    // The n-th subkey or value counts its rows from the first. An enumeration
    // that goes on from where it was seeks by name instead, along the index
    // on (parent, fold) or the values' own key: the row again, or the next.
    {NthChild, "SELECT name, fold FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2"},
    {ChildFrom, "SELECT name, fold FROM keys WHERE parent = ?1 AND fold >= ?2 ORDER BY fold LIMIT 1"},
    {ChildAfter, "SELECT name, fold FROM keys WHERE parent = ?1 AND fold > ?2 ORDER BY fold LIMIT 1"},
    {NthValue, "SELECT name, type, data, fold FROM vals WHERE key = ?1 ORDER BY fold LIMIT 1 OFFSET ?2"},
    {ValueFrom, "SELECT name, type, data, fold FROM vals WHERE key = ?1 AND fold >= ?2 ORDER BY fold LIMIT 1"},
    {ValueAfter, "SELECT name, type, data, fold FROM vals WHERE key = ?1 AND fold > ?2 ORDER BY fold LIMIT 1"},
    // The platform reports name lengths in UTF-16 code units, and keeps text
    // in UTF-16: the largest data size counts a text value as that. The last
    // column is 0 when a value's name is not one it can be read back by.
    {ChildInfo, "SELECT count(*), coalesce(max(fas_utf16_length(name)), 0) FROM keys WHERE parent = ?1"},
    {ValueInfo,
     "SELECT count(*), coalesce(max(fas_utf16_length(name)), 0), "
     "coalesce(max(CASE WHEN type IN (1, 2, 7) THEN 2 * fas_utf16_length(data) ELSE length(data) END), 0), "
     "coalesce(min(fas_readable_value(name, fold)), 1) FROM vals WHERE key = ?1"},
    {Written, "SELECT written FROM keys WHERE id = ?1"},
    {DataVersion, "PRAGMA data_version"},
    // Whether the root is there and hangs beneath no key. Each key row has one
    // parent, so a key that is its own parent, or keys whose parents form a
    // ring, can be reached from the root only through the root itself; while
    // it hangs beneath none, every walk down from it ends. Two lookups by id,
    // however many keys the hive holds.
    {RootCheck,
     "SELECT EXISTS (SELECT 1 FROM keys WHERE id = 1)"
     " AND NOT EXISTS (SELECT 1 FROM keys AS above JOIN keys AS root ON above.id = root.parent WHERE root.id = 1)"},
    // A key's values for a batch's reads: the small ones' data, and a row
    // more than the batch keeps, to tell a key with more values.
    {ValuesOfKey,
     "SELECT fold, type, CASE WHEN length(CAST(data AS BLOB)) <= 1024 THEN data END, "
     "length(CAST(data AS BLOB)) <= 1024, name FROM vals WHERE key = ?1 LIMIT 257"},
}};

// A statement's text is found by its id alone, so each entry must sit at its
// id's place; one left out leaves an empty entry that sits at none.
constexpr bool eachAtItsId()
{
    for (std::size_t i = 0; i < kSql.size(); ++i) {
        if (kSql[i].id != i || !kSql[i].text)
            return false;
    }
    return true;
}
static_assert(eachAtItsId(), "kSql lists the statements in the order of their ids, each once");

}  // namespace reg::hive
