// The SQLite hive's enumeration cursors: each handle's place in its subkeys
// and in its values, and the statement that goes on from there.

#include "registry/SqliteHiveImpl.h"

namespace reg {

SqliteHive::Impl::Cursor& SqliteHive::Impl::cursorOf(Key key, Listing listing)
{
    const bool subkeys = listing == Listing::Subkeys;
    if (key == Key::CurrentUser)
        return subkeys ? rootSubkeys : rootValues;
    Handle& handle = handles.at(static_cast<std::uintptr_t>(key));
    return subkeys ? handle.subkeys : handle.values;
}

SqliteHive::Impl::Statement SqliteHive::Impl::positioned(const Cursor& cursor, std::uint32_t index, std::int64_t id,
                                                         hive::Sql nth, hive::Sql from, hive::Sql after)
{
    const bool current = cursor.valid && cursor.generation == generation && cursor.dataVersion == dataVersion;
    const bool again = current && index == cursor.index;
    const bool next = current && index == cursor.index + 1;
    Statement stmt = statement(again ? from : next ? after : nth);
    stmt.bind(1, id);
    if (again || next)
        stmt.bind(2, std::string_view(cursor.fold));
    else
        stmt.bind(2, static_cast<std::int64_t>(index));
    return stmt;
}

// A fold that is not text, which only damage leaves and no enumeration goes
// on past, sorts apart from the text ones: a cursor never stands on one, and
// the next index is found by counting again.
void SqliteHive::Impl::advance(Cursor& cursor, std::uint32_t index, const Statement& row, int column) const
{
    cursor.valid = row.type(column) == SQLITE_TEXT;
    if (!cursor.valid)
        return;
    cursor.index = index;
    cursor.fold = row.text(column);
    cursor.generation = generation;
    cursor.dataVersion = dataVersion;
}

}  // namespace reg
