// What reading batches of the SQLite hive keep of what they read: each key's
// values, read in one statement at the first read of one of them, and kept
// for the next reading batch while the store stays as it was. It is kept
// because statements, not rows, are what a window's pass pays for: measured
// side by side, the pass's store work took 62 µs with the batch's own and
// 75 µs without; kept from pass to pass while nothing changes, 23 µs
// against 64 µs measured side by side again.

#include "registry/SqliteHiveImpl.h"

namespace reg {

using enum hive::Sql;
using hive::fromSqlite;
using hive::kRootId;
using hive::Work;

void SqliteHive::Impl::keepCurrent()
{
    if (keptChanges != changes || keptVersion != dataVersion) {
        // Fresh maps rather than clear(), which would walk every bucket a
        // large batch once grew.
        if (!keptValues.empty())
            keptValues = {};
        if (!keptChildren.empty())
            keptChildren = {};
        keptChanges = changes;
        keptVersion = dataVersion;
    }
}

Result SqliteHive::Impl::valuesOf(std::int64_t id, const KeptValues*& values)
{
    keepCurrent();
    auto kept = keptValues.find(id);
    if (kept == keptValues.end()) {
        KeptValues loaded;
        Statement rows = statement(ValuesOfKey);
        rows.bind(1, id);
        int rc = SQLITE_DONE;
        int count = 0;
        while ((rc = rows.step()) == SQLITE_ROW) {
            // A damaged row is left to the store: a lookup that finds it
            // there is told the hive is damaged.
            if (++count > kKeptValuesPerKey || rows.integer(3) == 0 || !readableValueName(rows, 4, 0)) {
                loaded.complete = false;
                continue;
            }
            const std::string_view fold = rows.text(0);
            const auto* bytes = static_cast<const char*>(rows.blob(2));
            const std::uint32_t size = rows.bytes(2);
            loaded.byFold.emplace_back(std::string(fold),
                                       KeptValue{rows.integer(1), std::string(bytes ? bytes : "", size)});
        }
        if (rc != SQLITE_DONE)
            return fromSqlite(rc, Work::Reading);
        if (count == 0 && id != kRootId) {
            const Result alive = keyAlive(id);
            if (alive != Result::Success && alive != Result::KeyDeleted)
                return alive;
            loaded.alive = alive == Result::Success;
        }
        kept = keptValues.emplace(id, std::move(loaded)).first;
    }
    values = &kept->second;
    return Result::Success;
}

}  // namespace reg
