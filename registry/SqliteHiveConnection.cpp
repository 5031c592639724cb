// The SQLite hive's connection: opening it (and again after another program
// changed the file's layout), closing it, waiting for other processes' locks,
// and the view of the file each transaction starts with.

#include "registry/SqliteHiveImpl.h"

#include <algorithm>
#include <iterator>
#include <thread>

namespace reg {

using enum hive::Sql;
using hive::fromSqlite;
using hive::Work;

void SqliteHive::Impl::closeDatabase()
{
    prepared.finalize();
    if (db) {
        if (batchDepth > 0)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }
    checkedVersion.reset();
    damagedAt.reset();
    changed();
}

// SQLite calls this while a lock it needs is held elsewhere, with the number
// of times it has called already for this lock; answering 0 gives up.
int SqliteHive::Impl::onBusy(void* hive, int count)
{
    using namespace std::chrono;
    auto& self = *static_cast<Impl*>(hive);
    const auto now = steady_clock::now();
    if (count == 0)
        self.waitingSince = now;
    auto deadline = self.waitingSince + milliseconds(kBusyTimeoutMs);
    if (self.waitUntil && *self.waitUntil < deadline)
        deadline = *self.waitUntil;
    if (now >= deadline)
        return 0;
    // Short sleeps first, as a lock is mostly let go soon, and never long
    // ones: SQLite has no queue for its locks, so a reader that looks seldom
    // can lose every time to writers that commit one after another, and
    // wait out its whole limit on a loaded machine.
    static constexpr int kSteps[] = {1, 2, 5, 10};
    const milliseconds step(kSteps[std::min<std::size_t>(static_cast<std::size_t>(count), std::size(kSteps) - 1)]);
    std::this_thread::sleep_for(std::min<steady_clock::duration>(step, deadline - now));
    return 1;
}

Result SqliteHive::Impl::ensureOpen()
{
    // Between transactions another program may have put the file in
    // write-ahead-log mode or changed its tables, and this connection would
    // follow unchecked; the file is then opened again, to be checked and
    // readied as at the first call.
    if (db && batchDepth == 0 && path != kInMemory && hive::layoutOf(db) != layout)
        closeDatabase();
    if (db)
        return Result::Success;
    if (path.empty())
        return Result::CantOpen;
    const hive::BusyHandler busy{&Impl::onBusy, this};
    const bool inMemory = path == kInMemory;
    if (!inMemory) {
        if (const Result ready = hive::ensureFile(path, busy); ready != Result::Success)
            return ready;
    }
    Result result = hive::openConnection(path, busy, &db);
    if (result == Result::Success)
        result = inMemory ? hive::initialise(db) : hive::checkSchema(db, busy);
    if (result == Result::Success && !inMemory)
        layout = hive::layoutOf(db);
    if (result != Result::Success)
        closeDatabase();
    return result;
}

Result SqliteHive::Impl::run(hive::Sql which, Work work) { return fromSqlite(statement(which).step(), work); }

Result SqliteHive::Impl::startView()
{
    {
        Statement version = statement(DataVersion);
        const int rc = version.step();
        if (rc != SQLITE_ROW)
            return fromSqlite(rc, Work::Reading);
        dataVersion = version.integer(0);
    }
    if (checkedVersion == dataVersion)
        return rootVerdict;
    Statement root = statement(RootCheck);
    const int rc = root.step();
    if (rc != SQLITE_ROW)
        return fromSqlite(rc, Work::Reading);
    checkedVersion = dataVersion;
    rootVerdict = root.integer(0) == 1 ? Result::Success : Result::BadDatabase;
    return rootVerdict;
}

Result SqliteHive::Impl::metDamage()
{
    damagedAt = dataVersion;
    if (batchDepth > 0)
        batchMetDamage = true;
    return Result::BadDatabase;
}

}  // namespace reg
