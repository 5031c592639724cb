/*
 * Gives each hive call its transaction frame. The constructor opens the store, then starts a
 * transaction outside a batch, or a savepoint for a writing call inside one. finish() commits or
 * releases the frame on success and abandons it on failure, and the destructor abandons any frame
 * left unfinished. end() clears kind_, so a frame is closed at most once.
 */
#include "registry/SqliteHiveCallScope.h"

#include <utility>

namespace reg {

using enum hive::Sql;
using hive::Work;

SqliteHive::Impl::CallScope::CallScope(Impl& hive, Work work) : hive_(hive), work_(work)
{
    // A call that may change the store, whether it then does or is
    // undone, leaves every enumeration cursor behind.
    if (work_ == Work::Writing)
        hive_.changed();
    begun_ = hive_.ensureOpen();
    // When opening fails, kind_ stays None, so nothing is rolled back later.
    if (begun_ != Result::Success)
        return;
    // A reading call inside a batch opens no frame and runs in the batch's transaction.
    if (hive_.batchDepth > 0)
        kind_ = work_ == Work::Writing ? Kind::Savepoint : Kind::None;
    else
        kind_ = Kind::Transaction;
    if (kind_ == Kind::Savepoint) {
        begun_ = hive_.refusesWrites() ? Result::BadDatabase : hive_.run(Savepoint, Work::Writing);
    } else if (kind_ == Kind::Transaction) {
        begun_ = hive_.run(work_ == Work::Writing ? BeginImmediate : Begin, work_);
        // The view is checked only once the transaction has begun. A writing call is refused with
        // BadDatabase while refusesWrites() holds.
        if (begun_ == Result::Success && (begun_ = hive_.startView()) == Result::Success && work_ == Work::Writing &&
            hive_.refusesWrites())
            begun_ = Result::BadDatabase;
        // A failed view or refusal still has an open transaction, which must be ended here.
        if (begun_ != Result::Success)
            hive_.run(Rollback, Work::Reading);
    }
    if (begun_ != Result::Success)
        kind_ = Kind::None;
}

SqliteHive::Impl::CallScope::~CallScope()
{
    if (kind_ != Kind::None)
        abandon();
}

Result SqliteHive::Impl::CallScope::finish(Result result)
{
    if (result != Result::Success) {
        abandon();
        return result;
    }
    const Kind kind = end();
    if (kind == Kind::Transaction) {
        const Result committed = hive_.run(Commit, work_);
        // A failed commit is rolled back so that no transaction stays open for the next call.
        if (committed != Result::Success)
            hive_.run(Rollback, Work::Reading);
        return committed;
    }
    if (kind == Kind::Savepoint)
        return hive_.run(Release, Work::Writing);
    return result;
}

void SqliteHive::Impl::CallScope::abandon()
{
    const Kind kind = end();
    if (kind == Kind::Transaction) {
        hive_.run(Rollback, Work::Reading);
    } else if (kind == Kind::Savepoint) {
        hive_.run(RollbackToSavepoint, Work::Reading);
        hive_.run(Release, Work::Writing);
    }
}

SqliteHive::Impl::CallScope::Kind SqliteHive::Impl::CallScope::end()
{
    // What the call looked up before it wrote is not to be kept.
    if (work_ == Work::Writing)
        hive_.changed();
    return std::exchange(kind_, Kind::None);
}

}  // namespace reg
