#pragma once

// The SQLite hive's statements as its calls use them: each prepared once per
// connection, borrowed for one use and reset when it goes. Internal to the
// SQLite store.

#include "registry/SqliteHiveSql.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace reg::hive {

// A prepared statement borrowed for one use; reset when it goes.
class Statement {
public:
    // `refused` is what a statement that could not be prepared answers
    // when stepped, so that its caller meets the failure where it looks
    // for the step's; binding it does nothing.
    Statement(sqlite3_stmt* stmt, int refused) : stmt_(stmt), refused_(refused) {}
    ~Statement()
    {
        if (stmt_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }
    Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)), refused_(other.refused_) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value)
    {
        if (stmt_)
            sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Statement& bind(int index, std::string_view text)
    {
        // An empty view may carry no pointer at all, which SQLite would
        // bind as NULL rather than as empty text.
        if (stmt_)
            sqlite3_bind_text(stmt_, index, text.data() ? text.data() : "", static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindBlob(int index, const void* data, std::uint32_t size)
    {
        static const char empty = 0;
        if (stmt_)
            sqlite3_bind_blob(stmt_, index, size ? data : &empty, static_cast<int>(size), SQLITE_TRANSIENT);
        return *this;
    }
    int step() { return stmt_ ? sqlite3_step(stmt_) : refused_; }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string_view text(int column) const
    {
        const auto* bytes = sqlite3_column_text(stmt_, column);
        return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
    }
    const void* blob(int column) const { return sqlite3_column_blob(stmt_, column); }
    int type(int column) const { return sqlite3_column_type(stmt_, column); }
    std::uint32_t bytes(int column) const { return static_cast<std::uint32_t>(sqlite3_column_bytes(stmt_, column)); }

private:
    sqlite3_stmt* stmt_;
    int refused_;
};

// One connection's statements, each prepared at its first use and kept until
// the connection closes.
class PreparedStatements {
public:
    PreparedStatements() = default;
    PreparedStatements(const PreparedStatements&) = delete;
    PreparedStatements& operator=(const PreparedStatements&) = delete;

    Statement get(sqlite3* db, Sql which);
    // Finalizes them all, as the connection must be before it closes.
    void finalize();
    // The steps SQLite's virtual machine has taken in them since each was
    // prepared.
    std::uint64_t steps() const;

private:
    std::array<sqlite3_stmt*, SqlCount> prepared_{};
};

}  // namespace reg::hive
