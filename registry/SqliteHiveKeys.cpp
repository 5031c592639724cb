// The SQLite hive's keys: the handles that name them, the rights those
// carry, the walk from a key down a path of names, and whether the names of
// a key's rows, its subkeys' and its values', are ones it can be asked for.

#include "registry/SqliteHiveCallScope.h"

#include "registry/NameFold.h"
#include "registry/NameRules.h"

namespace reg {

using enum hive::Sql;
using hive::fileTimeNow;
using hive::fromSqlite;
using hive::kRootId;
using hive::Work;

namespace {

// Whether a key row's name, as a walk would be given it, opens that very row
// as one key beneath its parent: text of 1 to 255 characters without a NUL or
// a backslash, beside a fold the hive keeps (hive::isKeptFold). No call makes
// another; another program's writes may.
bool isOpenableKeyName(std::string_view name, std::string_view fold)
{
    if (name.empty() || utf16Length(name) > kMaxKeyNameLength || name.find('\0') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos)
        return false;
    return hive::isKeptFold(name, fold);
}

// The rights a handle gets for those an open call asked for: the generic
// rights as the key rights each stands for, and "the most allowed" as all of
// them, which the user has over every key of their own hive.
Access grantedRights(Access asked)
{
    constexpr Access kGeneric = kGenericRead | kGenericWrite | kGenericExecute | kGenericAll | kMaximumAllowed;
    Access granted = asked & ~kGeneric;
    if (asked & (kGenericAll | kMaximumAllowed))
        granted |= kAllAccess;
    if (asked & kGenericRead)
        granted |= kRead;
    if (asked & kGenericWrite)
        granted |= kWrite;
    if (asked & kGenericExecute)
        granted |= kExecute;
    return granted;
}

}  // namespace

bool SqliteHive::Impl::openableKeyName(const Statement& row, int nameColumn, int foldColumn)
{
    if (row.type(nameColumn) != SQLITE_TEXT || row.type(foldColumn) != SQLITE_TEXT)
        return false;
    return isOpenableKeyName(row.text(nameColumn), row.text(foldColumn));
}

bool SqliteHive::Impl::readableValueName(const Statement& row, int nameColumn, int foldColumn)
{
    if (row.type(nameColumn) != SQLITE_TEXT || row.type(foldColumn) != SQLITE_TEXT)
        return false;
    return hive::isReadableValueName(row.text(nameColumn), row.text(foldColumn));
}

Result SqliteHive::Impl::keyAlive(std::int64_t id)
{
    Statement stmt = statement(KeyAlive);
    const int rc = stmt.bind(1, id).step();
    if (rc == SQLITE_ROW)
        return Result::Success;
    return rc == SQLITE_DONE ? Result::KeyDeleted : fromSqlite(rc, Work::Reading);
}

Result SqliteHive::Impl::resolve(Key key, Access needed, std::int64_t& id)
{
    const Result found = resolveHandle(key, needed, id);
    if (found != Result::Success || id == kRootId)
        return found;
    return keyAlive(id);
}

Result SqliteHive::Impl::resolveHandle(Key key, Access needed, std::int64_t& id)
{
    Access access = kAllAccess;
    bool gone = false;
    if (key == Key::CurrentUser) {
        id = kRootId;
    } else {
        const auto found = handles.find(static_cast<std::uintptr_t>(key));
        if (found == handles.end())
            return Result::InvalidHandle;
        id = found->second.id;
        access = found->second.access;
        gone = found->second.gone;
    }
    if ((needed & access) != needed)
        return Result::AccessDenied;
    return gone ? Result::KeyDeleted : Result::Success;
}

// Rolled back, the id sequence would give a key the batch made to the next
// key made, which a handle still open on the first must not reach. A key
// that cannot be looked up now is taken to be gone: a handle that answers
// KeyDeleted is the lesser wrong.
void SqliteHive::Impl::markHandlesRolledBack()
{
    for (auto& open : handles) {
        Handle& handle = open.second;
        if (!handle.gone && keyAlive(handle.id) != Result::Success)
            handle.gone = true;
    }
}

Result SqliteHive::Impl::findChild(std::int64_t parent, std::string_view name, std::int64_t& child)
{
    constexpr std::int64_t kNoChild = 0;
    std::string folded = foldName(name);
    std::string lookup;
    if (keeping()) {
        keepCurrent();
        lookup.assign(reinterpret_cast<const char*>(&parent), sizeof parent).append(folded);
        if (const auto kept = keptChildren.find(lookup); kept != keptChildren.end()) {
            child = kept->second;
            return child == kNoChild ? Result::FileNotFound : Result::Success;
        }
    }
    Statement stmt = statement(FindChild);
    const int rc = stmt.bind(1, parent).bind(2, std::string_view(folded)).step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return fromSqlite(rc, Work::Reading);
    // The fold matched a sound name's, yet the row's own name may be damaged;
    // such a row is neither opened nor built upon.
    if (rc == SQLITE_ROW && !openableKeyName(stmt, 1, 2))
        return metDamage();
    child = rc == SQLITE_ROW ? stmt.integer(0) : kNoChild;
    if (!lookup.empty())
        keptChildren.emplace(std::move(lookup), child);
    return child == kNoChild ? Result::FileNotFound : Result::Success;
}

Result SqliteHive::Impl::startKeyCall(const CallScope& call, Key key, Access needed, std::int64_t& id)
{
    if (call.begun() != Result::Success)
        return call.begun();
    return resolve(key, needed, id);
}

Result SqliteHive::Impl::startPathCall(const CallScope& call, Key parent, std::string_view subKey, std::int64_t& id,
                                       std::vector<std::string_view>& names)
{
    if (call.begun() != Result::Success)
        return call.begun();
    if (const Result resolved = resolve(parent, 0, id); resolved != Result::Success)
        return resolved;
    return splitPath(subKey, names);
}

Result SqliteHive::Impl::walk(std::int64_t from, const std::vector<std::string_view>& names, std::int64_t& id)
{
    id = from;
    for (const auto name : names) {
        if (const Result found = findChild(id, name, id); found != Result::Success)
            return found;
    }
    return Result::Success;
}

Result SqliteHive::Impl::touch(std::int64_t id)
{
    Statement stmt = statement(Touch);
    return fromSqlite(stmt.bind(1, id).bind(2, static_cast<std::int64_t>(fileTimeNow())).step(), Work::Writing);
}

Key SqliteHive::Impl::newHandle(std::int64_t id, Access access, std::size_t depth)
{
    const std::uintptr_t value = nextHandle;
    nextHandle += 4;
    handles.emplace(value, Handle{id, grantedRights(access), depth, {}, {}});
    return static_cast<Key>(value);
}

std::size_t SqliteHive::Impl::depthOf(Key key) const
{
    return key == Key::CurrentUser ? 0 : handles.at(static_cast<std::uintptr_t>(key)).depth;
}

}  // namespace reg
