/*
 * Opens SQLite connections of its own to a hive file, apart from any the hive holds. runSql runs
 * statements on the file and ReadLock holds a transaction open for its life. unreachableKeyRows
 * lists the key rows that no walk from the root reaches. treeDamages and valueDamages are fixed
 * tables of damaging statements, built once on first call and shared after that.
 */
#include "tests/support/OtherConnection.h"

std::string runSql(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string error;
    // A failed open may still set db, so SQLite's message is taken from it when it exists;
    // sqlite3_close below runs on every path and accepts a null handle.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "cannot open";
    } else {
        char* message = nullptr;
        // sqlite3_exec stops at the first statement that fails and hands back a message that must
        // be released with sqlite3_free, which also accepts null.
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
            error = message ? message : "failed";
        sqlite3_free(message);
    }
    sqlite3_close(db);
    return error;
}

ReadLock::ReadLock(const std::string& path, Kind kind)
{
    // When the open fails, held_ stays false, and the destructor still closes db_.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return;
    // A deferred transaction takes its shared lock at its first read.
    const char* sql = kind == Kind::Shared ? "BEGIN; SELECT count(*) FROM keys;" : "BEGIN EXCLUSIVE;";
    // held_ is true only when the whole script ran, so a file without a keys table leaves the lock
    // unheld.
    held_ = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

ReadLock::~ReadLock()
{
    // Rolling back ends the transaction and drops its lock; nothing was written in it.
    if (held_)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
}

std::string unreachableKeyRows(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string rows = "cannot open";
    // The file is opened read-only, so inspecting it never changes it; if the open fails, the
    // result stays "cannot open".
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // The recursion is seeded with id 1, the root, and adds every key whose parent was already
        // reached. UNION drops rows it already has, so a ring of parents still ends. Each other
        // row prints as id:parent:hex(name):hex(fold), joined by spaces, and coalesce turns "no
        // such rows" into "". For example, a key 7 that is its own parent is never reached and
        // prints as "7:7:…".
        const char* sql =
            "WITH RECURSIVE reached(id) AS (SELECT 1 UNION SELECT k.id FROM keys AS k JOIN reached"
            " ON k.parent = reached.id WHERE k.id <> 1) SELECT coalesce(group_concat(id || ':' || parent"
            " || ':' || hex(name) || ':' || hex(fold), ' '), '') FROM keys WHERE id NOT IN reached";
        // A failed prepare or step returns SQLite's message in place of the rows, so a test
        // comparing them sees why.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            rows = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        else
            rows = sqlite3_errmsg(db);
        // sqlite3_finalize accepts the null statement left by a failed prepare.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

const std::vector<TreeDamage>& treeDamages()
{
    using enum DamageReach;
    // Most statements damage the newest key, the one with the highest id. "a key its own parent"
    // cuts that key off from every walk. "the root beneath one of its keys" repoints id 1 itself,
    // so every call meets it. The "" key is inserted under the root's lowest-numbered child.
    static const std::vector<TreeDamage> damages = {
        {"a key named \"\"",
         "INSERT INTO keys(parent, name, fold, written) SELECT min(id), '', '', 0 FROM keys WHERE parent = 1",
         WhereMet},
        {"a key named by a NUL alone",
         "UPDATE keys SET name = CAST(x'00' AS TEXT), fold = CAST(x'00' AS TEXT) "
         "WHERE id = (SELECT max(id) FROM keys)",
         WhereMet},
        {"a key name with a backslash",
         "UPDATE keys SET name = 'Half\\Way', fold = 'half\\way' WHERE id = (SELECT max(id) FROM keys)", WhereMet},
        {"a key name kept as bytes", "UPDATE keys SET name = CAST(name AS BLOB) WHERE id = (SELECT max(id) FROM keys)",
         WhereMet},
        {"a fold that is not the name's", "UPDATE keys SET fold = 'x' || fold WHERE id = (SELECT max(id) FROM keys)",
         WhereMet},
        {"a fold in capitals", "UPDATE keys SET fold = upper(fold) WHERE id = (SELECT max(id) FROM keys)", WhereMet},
        {"a key its own parent", "UPDATE keys SET parent = id WHERE id = (SELECT max(id) FROM keys)", Unreachable},
        {"two keys each the other's parent",
         "UPDATE keys SET parent = (SELECT max(id) FROM keys) "
         "WHERE id = (SELECT parent FROM keys WHERE id = (SELECT max(id) FROM keys))",
         Unreachable},
        {"the root beneath one of its keys", "UPDATE keys SET parent = (SELECT max(id) FROM keys) WHERE id = 1",
         Everywhere},
        {"a key beneath no key", "UPDATE keys SET parent = 1000000 WHERE id = (SELECT max(id) FROM keys)", Unreachable},
    };
    return damages;
}

const std::vector<ValueDamage>& valueDamages()
{
    // "top" is the fold of the value named "Top". hex(zeroblob(10000)) is 20,000 zeros, and
    // replacing each "00" pair with two letters keeps that length. The third field is "xyz" once
    // the fold is rewritten to it, and "Top" when only the name becomes bytes.
    static const std::vector<ValueDamage> damages = {
        {"a fold of other letters", "UPDATE vals SET fold = 'xyz' WHERE fold = 'top'", "xyz"},
        {"a fold in capitals", "UPDATE vals SET fold = 'TOP' WHERE fold = 'top'", nullptr},
        // 20,000 characters, beside their own fold.
        {"a name longer than a value's may be",
         "UPDATE vals SET name = replace(hex(zeroblob(10000)), '00', 'Nn'),"
         " fold = replace(hex(zeroblob(10000)), '00', 'nn') WHERE fold = 'top'",
         nullptr},
        {"a name kept as bytes", "UPDATE vals SET name = CAST(name AS BLOB) WHERE fold = 'top'", "Top"},
        {"a fold kept as bytes", "UPDATE vals SET fold = CAST(fold AS BLOB) WHERE fold = 'top'", nullptr},
        {"a name with a NUL",
         "UPDATE vals SET name = 'To' || char(0) || 'p', fold = 'to' || char(0) || 'p'"
         " WHERE fold = 'top'",
         nullptr},
    };
    return damages;
}
