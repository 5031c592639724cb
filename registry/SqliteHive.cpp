// The SQLite hive's calls. Each runs in a call scope of its own
// (SqliteHiveCallScope.h) over the connection and keys of SqliteHiveImpl.h;
// the statements they run are listed in SqliteHiveSql.h.

#include "registry/SqliteHive.h"

#include "registry/NameFold.h"
#include "registry/NameRules.h"
#include "registry/SqliteHiveCallScope.h"

#include <sqlite3.h>

#include <cassert>
#include <vector>

namespace reg {

namespace {

using enum hive::Sql;
using hive::fileTimeNow;
using hive::fromSqlite;
using hive::kRootId;
using hive::Sql;
using hive::Work;

}  // namespace

SqliteHive::SqliteHive(std::string path) : impl_(std::make_unique<Impl>(std::move(path))) {}

SqliteHive::~SqliteHive() = default;

const std::string& SqliteHive::path() const { return impl_->path; }

std::size_t SqliteHive::openHandleCount() const { return impl_->handles.size(); }

std::uint64_t SqliteHive::statementSteps() const { return impl_->prepared.steps(); }

Result SqliteHive::createKey(Key parent, std::string_view subKey, Access access, Key* result, Disposition* disposition)
{
    if (!result)
        return Result::InvalidParameter;
    if (pathTooLong(subKey))
        return Result::MoreData;

    Impl::CallScope call(*impl_, Work::Writing);
    std::int64_t id = 0;
    std::vector<std::string_view> names;
    if (const Result started = impl_->startPathCall(call, parent, subKey, id, names); started != Result::Success)
        return call.finish(started);

    // The platform checks the right to make a key against the key's own
    // security, not the handle's access mask, so a handle opened for reading
    // may make subkeys; every key of a user's hive lets its user do so.
    // An empty path makes nothing, yet the platform reports a new key.
    bool created = names.empty();
    const std::size_t parentDepth = impl_->depthOf(parent);
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::int64_t child = 0;
        const Result found = impl_->findChild(id, names[i], child);
        if (found == Result::FileNotFound) {
            // The platform answers "invalid parameter" for a key that would
            // lie deeper than its trees may go.
            if (parentDepth + i + 1 > kMaxKeyDepth)
                return call.finish(Result::InvalidParameter);
            Impl::Statement insert = impl_->statement(InsertKey);
            const int rc = insert.bind(1, id)
                               .bind(2, names[i])
                               .bind(3, foldName(names[i]))
                               .bind(4, static_cast<std::int64_t>(fileTimeNow()))
                               .step();
            if (rc != SQLITE_DONE)
                return call.finish(fromSqlite(rc, Work::Writing));
            child = sqlite3_last_insert_rowid(impl_->db);
            if (const Result touched = impl_->touch(id); touched != Result::Success)
                return call.finish(touched);
            created = true;
        } else if (found != Result::Success) {
            return call.finish(found);
        } else {
            created = false;
        }
        id = child;
    }
    if (const Result finished = call.finish(Result::Success); finished != Result::Success)
        return finished;
    *result = impl_->newHandle(id, access, parentDepth + names.size());
    if (disposition)
        *disposition = created ? Disposition::CreatedNewKey : Disposition::OpenedExistingKey;
    return Result::Success;
}

Result SqliteHive::openKey(Key parent, std::string_view subKey, Access access, Key* result)
{
    if (!result)
        return Result::InvalidParameter;
    if (pathTooLong(subKey))
        return Result::MoreData;

    Impl::CallScope call(*impl_, Work::Reading);
    std::int64_t id = 0;
    std::vector<std::string_view> names;
    Result found = impl_->startPathCall(call, parent, subKey, id, names);
    if (found == Result::Success)
        found = impl_->walk(id, names, id);
    if (const Result finished = call.finish(found); finished != Result::Success)
        return finished;
    // As the platform does, an empty path at the predefined root gives the
    // root itself back, once the store has been looked at; closing it then
    // does nothing.
    if (parent == Key::CurrentUser && names.empty())
        *result = Key::CurrentUser;
    else
        *result = impl_->newHandle(id, access, impl_->depthOf(parent) + names.size());
    return Result::Success;
}

Result SqliteHive::closeKey(Key key)
{
    if (key == Key::CurrentUser)
        return Result::Success;
    return impl_->handles.erase(static_cast<std::uintptr_t>(key)) ? Result::Success : Result::InvalidHandle;
}

Result SqliteHive::deleteKey(Key parent, std::string_view subKey)
{
    if (pathTooLong(subKey))
        return Result::MoreData;

    Impl::CallScope call(*impl_, Work::Writing);
    std::int64_t id = 0;
    std::vector<std::string_view> names;
    if (const Result started = impl_->startPathCall(call, parent, subKey, id, names); started != Result::Success)
        return call.finish(started);
    if (const Result found = impl_->walk(id, names, id); found != Result::Success)
        return call.finish(found);
    if (id == kRootId)
        return call.finish(Result::AccessDenied);

    {
        Impl::Statement children = impl_->statement(HasChild);
        const int rc = children.bind(1, id).step();
        if (rc == SQLITE_ROW)
            return call.finish(Result::AccessDenied);
        if (rc != SQLITE_DONE)
            return call.finish(fromSqlite(rc, Work::Reading));
    }
    std::int64_t owner = 0;
    {
        Impl::Statement parentOf = impl_->statement(ParentOf);
        if (parentOf.bind(1, id).step() != SQLITE_ROW)
            return call.finish(fromSqlite(sqlite3_errcode(impl_->db), Work::Reading));
        owner = parentOf.integer(0);
    }
    for (const Sql sql : {DeleteValuesOf, DeleteKeyRow}) {
        Impl::Statement remove = impl_->statement(sql);
        if (const int rc = remove.bind(1, id).step(); rc != SQLITE_DONE)
            return call.finish(fromSqlite(rc, Work::Writing));
    }
    return call.finish(impl_->touch(owner));
}

Result SqliteHive::setValue(Key key, std::string_view name, Type type, const void* data, std::uint32_t size)
{
    // The platform finds it cannot read the data before it looks at the
    // name or the handle.
    if (!data && size)
        return Result::NoAccess;
    name = untilNul(name);
    if (valueNameTooLong(name))
        return Result::InvalidParameter;

    Impl::CallScope call(*impl_, Work::Writing);
    std::int64_t id = 0;
    if (const Result started = impl_->startKeyCall(call, key, kSetValue, id); started != Result::Success)
        return call.finish(started);
    Impl::Statement upsert = impl_->statement(UpsertValue);
    const int rc = upsert.bind(1, id)
                       .bind(2, foldName(name))
                       .bind(3, name)
                       .bind(4, static_cast<std::int64_t>(type))
                       .bindBlob(5, data, size)
                       .step();
    if (rc != SQLITE_DONE)
        return call.finish(fromSqlite(rc, Work::Writing));
    return call.finish(impl_->touch(id));
}

Result SqliteHive::queryValue(Key key, std::string_view name, Type* type, void* data, std::uint32_t* size)
{
    if (data && !size)
        return Result::InvalidParameter;
    name = untilNul(name);
    // No value can have a name over the limit, and the platform says so
    // before it looks at the handle.
    if (valueNameTooLong(name))
        return Result::FileNotFound;

    Impl::CallScope call(*impl_, Work::Reading);
    if (call.begun() != Result::Success)
        return call.begun();
    // A value found proves its key alive, which saves the hot path a query.
    std::int64_t id = 0;
    if (const Result resolved = impl_->resolveHandle(key, kQueryValue, id); resolved != Result::Success)
        return call.finish(resolved);
    if (impl_->keeping()) {
        const Impl::KeptValues* values = nullptr;
        if (const Result loaded = impl_->valuesOf(id, values); loaded != Result::Success)
            return call.finish(loaded);
        if (!values->alive)
            return call.finish(Result::KeyDeleted);
        if (const Impl::KeptValue* found = values->find(foldName(name))) {
            if (type)
                *type = static_cast<Type>(found->type);
            return call.finish(
                copyData(found->data.data(), static_cast<std::uint32_t>(found->data.size()), data, size));
        }
        if (values->complete)
            return call.finish(Result::FileNotFound);
    }
    Impl::Statement select = impl_->statement(SelectValue);
    const int rc = select.bind(1, id).bind(2, foldName(name)).step();
    if (rc == SQLITE_DONE) {
        const Result alive = id == kRootId ? Result::Success : impl_->keyAlive(id);
        return call.finish(alive == Result::Success ? Result::FileNotFound : alive);
    }
    if (rc != SQLITE_ROW)
        return call.finish(fromSqlite(rc, Work::Reading));
    // The fold matched the name asked for, yet the row's own name may be
    // another's or none the value can be read back by.
    if (!Impl::readableValueName(select, 2, 3))
        return call.finish(impl_->metDamage());
    if (type)
        *type = static_cast<Type>(select.integer(0));
    return call.finish(copyData(select.blob(1), select.bytes(1), data, size));
}

Result SqliteHive::deleteValue(Key key, std::string_view name)
{
    name = untilNul(name);
    if (valueNameTooLong(name))
        return Result::FileNotFound;
    Impl::CallScope call(*impl_, Work::Writing);
    std::int64_t id = 0;
    if (const Result started = impl_->startKeyCall(call, key, kSetValue, id); started != Result::Success)
        return call.finish(started);
    Impl::Statement remove = impl_->statement(DeleteValue);
    if (const int rc = remove.bind(1, id).bind(2, foldName(name)).step(); rc != SQLITE_DONE)
        return call.finish(fromSqlite(rc, Work::Writing));
    if (sqlite3_changes(impl_->db) == 0)
        return call.finish(Result::FileNotFound);
    return call.finish(impl_->touch(id));
}

Result SqliteHive::enumKey(Key key, std::uint32_t index, char* name, std::uint32_t* nameLen)
{
    Impl::CallScope call(*impl_, Work::Reading);
    std::int64_t id = 0;
    if (const Result started = impl_->startKeyCall(call, key, kEnumerateSubKeys, id); started != Result::Success)
        return call.finish(started);
    Impl::Cursor& cursor = impl_->cursorOf(key, Impl::Listing::Subkeys);
    Impl::Statement nth = impl_->positioned(cursor, index, id, NthChild, ChildFrom, ChildAfter);
    const int rc = nth.step();
    if (rc != SQLITE_ROW)
        return call.finish(rc == SQLITE_DONE ? Result::NoMoreItems : fromSqlite(rc, Work::Reading));
    // A name the caller could not open as this one key would lead its walk
    // astray, or back to this key; the walk is told where it meets one.
    if (!Impl::openableKeyName(nth, 0, 1))
        return call.finish(impl_->metDamage());
    impl_->advance(cursor, index, nth, 1);
    return call.finish(copyName(nth.text(0), name, nameLen));
}

Result SqliteHive::enumValue(Key key, std::uint32_t index, char* name, std::uint32_t* nameLen, Type* type,
                             void* data, std::uint32_t* dataSize)
{
    if (data && !dataSize)
        return Result::InvalidParameter;
    Impl::CallScope call(*impl_, Work::Reading);
    std::int64_t id = 0;
    if (const Result started = impl_->startKeyCall(call, key, kQueryValue, id); started != Result::Success)
        return call.finish(started);
    Impl::Cursor& cursor = impl_->cursorOf(key, Impl::Listing::Values);
    Impl::Statement nth = impl_->positioned(cursor, index, id, NthValue, ValueFrom, ValueAfter);
    const int rc = nth.step();
    if (rc != SQLITE_ROW)
        return call.finish(rc == SQLITE_DONE ? Result::NoMoreItems : fromSqlite(rc, Work::Reading));
    // A value no call can read back by the name given here would be missing,
    // unsaid, from whatever the caller makes of the listing, a backup among
    // them; the caller is told the hive is damaged instead.
    if (!Impl::readableValueName(nth, 0, 3))
        return call.finish(impl_->metDamage());
    impl_->advance(cursor, index, nth, 3);
    // As the platform does: when the name or the data does not fit, the type
    // and the data's size are still reported and the name's length is not.
    const std::string_view found = nth.text(0);
    if (!nameLen)
        return call.finish(Result::InvalidParameter);
    if (type)
        *type = static_cast<Type>(nth.integer(1));
    if (!nameFits(found, name, *nameLen)) {
        if (dataSize)
            *dataSize = nth.bytes(2);
        return call.finish(Result::MoreData);
    }
    const Result copied = copyData(nth.blob(2), nth.bytes(2), data, dataSize);
    if (copied == Result::Success)
        copyName(found, name, nameLen);
    return call.finish(copied);
}

Result SqliteHive::queryInfoKey(Key key, KeyInfo* info)
{
    if (!info)
        return Result::InvalidParameter;
    Impl::CallScope call(*impl_, Work::Reading);
    std::int64_t id = 0;
    if (const Result started = impl_->startKeyCall(call, key, kQueryValue, id); started != Result::Success)
        return call.finish(started);
    KeyInfo found;
    {
        Impl::Statement children = impl_->statement(ChildInfo);
        if (children.bind(1, id).step() != SQLITE_ROW)
            return call.finish(fromSqlite(sqlite3_errcode(impl_->db), Work::Reading));
        found.subKeys = static_cast<std::uint32_t>(children.integer(0));
        found.maxSubKeyLen = static_cast<std::uint32_t>(children.integer(1));
    }
    {
        Impl::Statement values = impl_->statement(ValueInfo);
        if (values.bind(1, id).step() != SQLITE_ROW)
            return call.finish(fromSqlite(sqlite3_errcode(impl_->db), Work::Reading));
        // Counts and lengths that take in a value no enumeration gives.
        if (values.integer(3) == 0)
            return call.finish(impl_->metDamage());
        found.values = static_cast<std::uint32_t>(values.integer(0));
        found.maxValueNameLen = static_cast<std::uint32_t>(values.integer(1));
        found.maxValueLen = static_cast<std::uint32_t>(values.integer(2));
    }
    {
        Impl::Statement written = impl_->statement(Written);
        if (written.bind(1, id).step() != SQLITE_ROW)
            return call.finish(fromSqlite(sqlite3_errcode(impl_->db), Work::Reading));
        found.lastWriteTime = static_cast<std::uint64_t>(written.integer(0));
    }
    *info = found;
    return call.finish(Result::Success);
}

Result SqliteHive::beginBatch(BatchMode mode)
{
    if (impl_->batchDepth == 0) {
        if (const Result opened = impl_->ensureOpen(); opened != Result::Success)
            return opened;
        // A batch that will write takes the write lock now: taking it later,
        // while holding a read lock, could deadlock with another writer and
        // would have to fail halfway through the batch.
        const Work work = mode == BatchMode::Write ? Work::Writing : Work::Reading;
        if (const Result begun = impl_->run(work == Work::Writing ? BeginImmediate : Begin, work);
            begun != Result::Success)
            return begun;
        if (const Result viewed = impl_->startView(); viewed != Result::Success) {
            impl_->run(Rollback, Work::Reading);
            return viewed;
        }
        impl_->readingBatch = work == Work::Reading;
        impl_->batchMetDamage = false;
    } else {
        // A savepoint in the outer batch's transaction, for abandoning this
        // one to roll back to. It shares its name with each call's own:
        // savepoints of one name stack, RELEASE and ROLLBACK TO reach the
        // newest, and between calls that is this batch's.
        if (const Result saved = impl_->run(Savepoint, Work::Writing); saved != Result::Success)
            return saved;
    }
    ++impl_->batchDepth;
    return Result::Success;
}

void SqliteHive::limitWaits(std::optional<std::chrono::steady_clock::time_point> until)
{
    impl_->waitUntil = until;
}

Result SqliteHive::endBatch()
{
    assert(impl_->batchDepth > 0);
    if (impl_->batchDepth == 0)
        return Result::Success;
    if (--impl_->batchDepth > 0)
        return impl_->run(Release, Work::Writing);
    // Whether it commits or is rolled back, the next call sees another state.
    // A reading batch that ends as it began changes nothing: what it kept
    // stays good for the next while no one changes the store.
    ++impl_->generation;
    if (!impl_->readingBatch || impl_->batchMetDamage)
        ++impl_->changes;
    if (impl_->batchMetDamage && !impl_->readingBatch) {
        impl_->run(Rollback, Work::Reading);
        impl_->markHandlesRolledBack();
        return Result::BadDatabase;
    }
    const Result committed = impl_->run(Commit, Work::Writing);
    if (committed != Result::Success) {
        ++impl_->changes;
        impl_->run(Rollback, Work::Reading);
        impl_->markHandlesRolledBack();
    }
    return committed;
}

Result SqliteHive::abandonBatch()
{
    assert(impl_->batchDepth > 0);
    if (impl_->batchDepth == 0)
        return Result::Success;
    // No cursor, kept value or lookup of the batch may outlive what it saw.
    impl_->changed();
    Result result = Result::Success;
    if (--impl_->batchDepth > 0) {
        const Result rolledBack = impl_->run(RollbackToSavepoint, Work::Reading);
        const Result released = impl_->run(Release, Work::Writing);
        result = rolledBack != Result::Success ? rolledBack : released;
    } else {
        // ROLLBACK ends the transaction even when it fails, leaving its
        // journal to roll the file back at the next use, and it fails
        // harmlessly for one SQLite rolled back itself after an error. Either
        // way nothing of the batch can be committed any more.
        impl_->run(Rollback, Work::Reading);
    }
    impl_->markHandlesRolledBack();
    return result;
}

}  // namespace reg
