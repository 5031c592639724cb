#pragma once

// The transaction of each call of the SQLite hive. Internal to the SQLite
// store.

#include "registry/SqliteHiveImpl.h"

namespace reg {

// The transaction frame of one call: a transaction of its own outside a
// batch, a savepoint for a changing call inside one. finish() commits the
// call's changes when it succeeded and undoes them when it did not; a
// call that returns without finishing is abandoned, and so undone.
class SqliteHive::Impl::CallScope {
public:
    CallScope(Impl& hive, hive::Work work);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    Result begun() const { return begun_; }

    Result finish(Result result);

private:
    enum class Kind { None, Transaction, Savepoint };

    void abandon();
    Kind end();

    Impl& hive_;
    hive::Work work_;
    Kind kind_ = Kind::None;
    Result begun_ = Result::Success;
};

}  // namespace reg
