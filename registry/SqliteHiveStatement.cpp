#include "registry/SqliteHiveStatement.h"

namespace reg::hive {

Statement PreparedStatements::get(sqlite3* db, Sql which)
{
    sqlite3_stmt*& stmt = prepared_[which];
    int refused = SQLITE_OK;
    if (!stmt && sqlite3_prepare_v3(db, kSql[which].text, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
        // Whatever the connection last said, a statement that is not there
        // must not step as if it had run.
        refused = sqlite3_errcode(db);
        if (refused == SQLITE_OK || refused == SQLITE_ROW || refused == SQLITE_DONE)
            refused = SQLITE_ERROR;
    }
    return Statement(stmt, refused);
}

void PreparedStatements::finalize()
{
    for (auto& stmt : prepared_) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
}

std::uint64_t PreparedStatements::steps() const
{
    std::uint64_t steps = 0;
    for (sqlite3_stmt* stmt : prepared_) {
        if (stmt)
            steps += static_cast<std::uint64_t>(sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 0));
    }
    return steps;
}

}  // namespace reg::hive
