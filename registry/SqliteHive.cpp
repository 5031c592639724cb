#include "registry/SqliteHive.h"

#include "registry/HiveFile.h"
#include "registry/NameFold.h"
#include "registry/NameRules.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <iterator>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace reg {

namespace {

using hive::fileTimeNow;
using hive::fromSqlite;
using hive::kRootId;
using hive::Work;

enum Sql : std::size_t {
    Begin,
    BeginImmediate,
    Commit,
    Rollback,
    Savepoint,
    Release,
    RollbackToSavepoint,
    KeyAlive,
    FindChild,
    InsertKey,
    Touch,
    HasChild,
    ParentOf,
    DeleteValuesOf,
    DeleteKeyRow,
    UpsertValue,
    SelectValue,
    DeleteValue,
    NthChild,
    ChildFrom,
    ChildAfter,
    NthValue,
    ValueFrom,
    ValueAfter,
    ChildInfo,
    ValueInfo,
    Written,
    DataVersion,
    RootCheck,
    ValuesOfKey,
    SqlCount
};

constexpr std::array<const char*, SqlCount> kSql = {
    "BEGIN",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SAVEPOINT call",
    "RELEASE call",
    "ROLLBACK TO call",
    "SELECT 1 FROM keys WHERE id = ?1",
    "SELECT id, name, fold FROM keys WHERE parent = ?1 AND fold = ?2",
    "INSERT INTO keys(parent, name, fold, written) VALUES(?1, ?2, ?3, ?4)",
    "UPDATE keys SET written = ?2 WHERE id = ?1",
    "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1",
    "SELECT parent FROM keys WHERE id = ?1",
    "DELETE FROM vals WHERE key = ?1",
    "DELETE FROM keys WHERE id = ?1",
    "INSERT INTO vals(key, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data",
    "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2",
    "DELETE FROM vals WHERE key = ?1 AND fold = ?2",
    // The n-th subkey or value counts its rows from the first. An enumeration
    // that goes on from where it was seeks by name instead, along the index
    // on (parent, fold) or the values' own key: the row again, or the next.
    "SELECT name, fold FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2",
    "SELECT name, fold FROM keys WHERE parent = ?1 AND fold >= ?2 ORDER BY fold LIMIT 1",
    "SELECT name, fold FROM keys WHERE parent = ?1 AND fold > ?2 ORDER BY fold LIMIT 1",
    "SELECT name, type, data, fold FROM vals WHERE key = ?1 ORDER BY fold LIMIT 1 OFFSET ?2",
    "SELECT name, type, data, fold FROM vals WHERE key = ?1 AND fold >= ?2 ORDER BY fold LIMIT 1",
    "SELECT name, type, data, fold FROM vals WHERE key = ?1 AND fold > ?2 ORDER BY fold LIMIT 1",
    // The platform reports name lengths in UTF-16 code units, and keeps text
    // in UTF-16: the largest data size counts a text value as that.
    "SELECT count(*), coalesce(max(fas_utf16_length(name)), 0) FROM keys WHERE parent = ?1",
    "SELECT count(*), coalesce(max(fas_utf16_length(name)), 0), "
    "coalesce(max(CASE WHEN type IN (1, 2, 7) THEN 2 * fas_utf16_length(data) ELSE length(data) END), 0) "
    "FROM vals WHERE key = ?1",
    "SELECT written FROM keys WHERE id = ?1",
    "PRAGMA data_version",
    // Whether the root is there and hangs beneath no key. Each key row has one
    // parent, so a key that is its own parent, or keys whose parents form a
    // ring, can be reached from the root only through the root itself; while
    // it hangs beneath none, every walk down from it ends. Two lookups by id,
    // however many keys the hive holds.
    "SELECT EXISTS (SELECT 1 FROM keys WHERE id = 1)"
    " AND NOT EXISTS (SELECT 1 FROM keys AS above JOIN keys AS root ON above.id = root.parent WHERE root.id = 1)",
    // A key's values for a batch's reads: the small ones' data, and a row
    // more than the batch keeps, to tell a key with more values. A row whose
    // fold is not text (damaged) is one no lookup by name finds.
    "SELECT fold, type, CASE WHEN length(CAST(data AS BLOB)) <= 1024 THEN data END, "
    "length(CAST(data AS BLOB)) <= 1024 FROM vals WHERE key = ?1 AND typeof(fold) = 'text' LIMIT 257",
};

// Whether a key row's name, as a walk would be given it, opens that very row
// as one key beneath its parent: text of 1 to 255 characters without a NUL or
// a backslash, beside the name's fold, or beside the ASCII-only fold of a
// version 1 hive that a refold could not give the platform's fold because a
// sibling had it. No call makes another; another program's writes may.
bool isOpenableKeyName(std::string_view name, std::string_view fold)
{
    if (name.empty() || utf16Length(name) > kMaxKeyNameLength || name.find('\0') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos)
        return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto sameLetters = [&](char f, char n) { return lower(f) == lower(n); };
    const bool asciiFold =
        fold.size() == name.size() && std::equal(fold.begin(), fold.end(), name.begin(), sameLetters);
    return asciiFold || fold == foldName(name);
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

class SqliteHive::Impl {
public:
    explicit Impl(std::string p) : path(std::move(p)) {}
    ~Impl() { closeDatabase(); }

    // Where an enumeration through one handle last stood: the index it gave
    // and that row's fold, while the store is as it was then. Asked for the
    // same index or the next, the hive seeks from that fold, so a whole
    // enumeration reads each row once instead of counting past all the
    // rows before it at every index.
    struct Cursor {
        bool valid = false;
        std::uint32_t index = 0;
        std::string fold;
        std::uint64_t generation = 0;
        std::int64_t dataVersion = 0;
    };

    struct Handle {
        std::int64_t id;
        Access access;
        // Levels below the root, as the walk that opened the handle counted
        // them; a key's place in the tree never changes through the hive.
        std::size_t depth;
        Cursor subkeys;
        Cursor values;
        // Its key was not there once a batch was abandoned, as one the batch
        // made is not: the next key made may be given that id.
        bool gone = false;
    };

    // Within a reading batch nothing but this connection's own calls can
    // change the store, as the batch holds SQLite's shared lock. So a key's
    // values are read in one statement the first time one of them is asked
    // for, and the batch's later reads look them up. Any call that may
    // write, and the end of the batch, move `generation` on, which drops
    // them all; nothing outlives the batch. Only small values of keys with
    // few are kept, so that a read never costs more than the one it replaces
    // by much; a name not found among a key's kept values is asked of the
    // store when the key holds others.
    struct KeptValue {
        std::int64_t type;
        std::string data;
    };
    struct KeptValues {
        bool alive = true;
        bool complete = true;
        // By fold; a key has a handful, so a scan beats a hash.
        std::vector<std::pair<std::string, KeptValue>> byFold;
        const KeptValue* find(std::string_view fold) const
        {
            for (const auto& [name, value] : byFold) {
                if (name == fold)
                    return &value;
            }
            return nullptr;
        }
    };
    static constexpr int kKeptValuesPerKey = 256;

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
            return {reinterpret_cast<const char*>(bytes),
                    static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
        }
        const void* blob(int column) const { return sqlite3_column_blob(stmt_, column); }
        int type(int column) const { return sqlite3_column_type(stmt_, column); }
        // Whether the row's key name, in nameColumn beside its fold, can be
        // opened as that one key. The types are asked first: reading a
        // column as text converts it, after which SQLite no longer says
        // what it was.
        bool openableKeyName(int nameColumn, int foldColumn) const
        {
            if (type(nameColumn) != SQLITE_TEXT || type(foldColumn) != SQLITE_TEXT)
                return false;
            return isOpenableKeyName(text(nameColumn), text(foldColumn));
        }
        std::uint32_t bytes(int column) const
        {
            return static_cast<std::uint32_t>(sqlite3_column_bytes(stmt_, column));
        }

    private:
        sqlite3_stmt* stmt_;
        int refused_;
    };

    // The transaction frame of one call: a transaction of its own outside a
    // batch, a savepoint for a changing call inside one. finish() commits the
    // call's changes when it succeeded and undoes them when it did not; a
    // call that returns without finishing is abandoned, and so undone.
    class CallScope {
    public:
        CallScope(Impl& hive, Work work) : hive_(hive), work_(work)
        {
            // A call that may change the store, whether it then does or is
            // undone, leaves every enumeration cursor behind.
            if (work_ == Work::Writing)
                ++hive_.generation;
            begun_ = hive_.ensureOpen();
            if (begun_ != Result::Success)
                return;
            if (hive_.batchDepth > 0)
                kind_ = work_ == Work::Writing ? Kind::Savepoint : Kind::None;
            else
                kind_ = Kind::Transaction;
            if (kind_ == Kind::Savepoint) {
                begun_ = hive_.refusesWrites() ? Result::BadDatabase : hive_.run(Savepoint, Work::Writing);
            } else if (kind_ == Kind::Transaction) {
                begun_ = hive_.run(work_ == Work::Writing ? BeginImmediate : Begin, work_);
                if (begun_ == Result::Success && (begun_ = hive_.startView()) == Result::Success &&
                    work_ == Work::Writing && hive_.refusesWrites())
                    begun_ = Result::BadDatabase;
                if (begun_ != Result::Success)
                    hive_.run(Rollback, Work::Reading);
            }
            if (begun_ != Result::Success)
                kind_ = Kind::None;
        }
        ~CallScope()
        {
            if (kind_ != Kind::None)
                abandon();
        }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

        Result begun() const { return begun_; }

        Result finish(Result result)
        {
            if (result != Result::Success) {
                abandon();
                return result;
            }
            const Kind kind = end();
            if (kind == Kind::Transaction) {
                const Result committed = hive_.run(Commit, work_);
                if (committed != Result::Success)
                    hive_.run(Rollback, Work::Reading);
                return committed;
            }
            if (kind == Kind::Savepoint)
                return hive_.run(Release, Work::Writing);
            return result;
        }

    private:
        enum class Kind { None, Transaction, Savepoint };

        void abandon()
        {
            const Kind kind = end();
            if (kind == Kind::Transaction) {
                hive_.run(Rollback, Work::Reading);
            } else if (kind == Kind::Savepoint) {
                hive_.run(RollbackToSavepoint, Work::Reading);
                hive_.run(Release, Work::Writing);
            }
        }
        Kind end()
        {
            // What the call looked up before it wrote is not to be kept.
            if (work_ == Work::Writing)
                ++hive_.generation;
            return std::exchange(kind_, Kind::None);
        }

        Impl& hive_;
        Work work_;
        Kind kind_ = Kind::None;
        Result begun_ = Result::Success;
    };

    Result ensureOpen();
    void closeDatabase();

    Statement statement(Sql which);
    Result run(Sql which, Work work);
    // The first step of every transaction: notes the file's data version and,
    // when another connection has changed the file since the root was last
    // checked, checks it again. BadDatabase while the root hangs beneath a key.
    Result startView();
    // Notes that a call met a damaged key row, which it answers BadDatabase
    // for. From then until another program changes the file, no call changes
    // it, and a writing batch that met the damage is discarded at its end: a
    // file found damaged is left exactly as it is.
    Result metDamage();
    bool refusesWrites() const { return damagedAt == dataVersion; }

    // Finds the key behind a handle, checking its rights first and then that
    // the key still exists, as the platform does.
    Result resolve(Key key, Access needed, std::int64_t& id);
    // The same without the check that the key still exists, for a caller
    // whose own query tells it.
    Result resolveHandle(Key key, Access needed, std::int64_t& id);
    Result keyAlive(std::int64_t id);
    Result findChild(std::int64_t parent, std::string_view name, std::int64_t& child);
    // The start of a call on an open key: the call's transaction, then the
    // handle with the rights the call needs.
    Result startKeyCall(const CallScope& call, Key key, Access needed, std::int64_t& id);
    // The start of a call that takes a sub-key path, in the platform's order:
    // the call's transaction, then the parent handle, then the path.
    Result startPathCall(const CallScope& call, Key parent, std::string_view subKey, std::int64_t& id,
                         std::vector<std::string_view>& names);
    Result walk(std::int64_t from, const std::vector<std::string_view>& names, std::int64_t& id);
    Result touch(std::int64_t id);
    Key newHandle(std::int64_t id, Access access, std::size_t depth);
    // Levels below the root of the key behind a handle that resolved.
    std::size_t depthOf(Key key) const;
    // The cursor of a handle that resolved: of its subkeys or of its values.
    enum class Listing { Subkeys, Values };
    Cursor& cursorOf(Key key, Listing listing);
    // The statement for the index-th row: a seek from the cursor when it
    // stands at that index or just before, else a count from the first.
    // The parent (or value's key) is bound as ?1.
    Statement positioned(const Cursor& cursor, std::uint32_t index, std::int64_t id, Sql nth, Sql from, Sql after);
    // Moves the cursor to the index-th row, whose fold is in `column`.
    void advance(Cursor& cursor, std::uint32_t index, const Statement& row, int column) const;

    std::string path;
    sqlite3* db = nullptr;
    std::array<sqlite3_stmt*, SqlCount> prepared{};
    std::unordered_map<std::uintptr_t, Handle> handles;
    std::uintptr_t nextHandle = 0x1000;
    Cursor rootSubkeys;
    Cursor rootValues;
    int batchDepth = 0;
    // Whether the batch only reads; only such a batch keeps values and
    // lookups, as a writing one would drop them at almost every call.
    bool readingBatch = false;
    bool keeping() const { return batchDepth > 0 && readingBatch; }
    std::unordered_map<std::int64_t, KeptValues> keptValues;
    // The batch's lookups of a child by parent and fold, found or not.
    std::unordered_map<std::string, std::int64_t> keptChildren;
    std::uint64_t keptGeneration = 0;
    // Drops what the batch kept when the store may have changed since.
    void keepCurrent();
    // The values of key `id` as this batch has them, read on first use.
    Result valuesOf(std::int64_t id, const KeptValues*& values);

    // Waits for another process's lock: each wait on its own is bounded by
    // the busy timeout, and all of them by waitUntil while that is set.
    std::optional<std::chrono::steady_clock::time_point> waitUntil;
    std::chrono::steady_clock::time_point waitingSince;
    static int onBusy(void* hive, int count);
    // Counts every change this connection may have made to the store, kept
    // or undone; a cursor is good only while it and dataVersion are as the
    // cursor saw them.
    std::uint64_t generation = 0;
    // The data version the open transaction sees, and the one at which the
    // key tree was last found sound or damaged. Changes made through this
    // connection keep the tree a tree and leave the version as it is.
    std::int64_t dataVersion = 0;
    std::optional<std::int64_t> checkedVersion;
    Result rootVerdict = Result::Success;
    // The data version at which a call met a damaged key row, and whether
    // the open batch did.
    std::optional<std::int64_t> damagedAt;
    bool batchMetDamage = false;
    // The file's journal and schema version when it was checked.
    hive::FileLayout layout;
};

void SqliteHive::Impl::closeDatabase()
{
    for (auto& stmt : prepared) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    if (db) {
        if (batchDepth > 0)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }
    checkedVersion.reset();
    damagedAt.reset();
    ++generation;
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

SqliteHive::Impl::Statement SqliteHive::Impl::statement(Sql which)
{
    sqlite3_stmt*& stmt = prepared[which];
    int refused = SQLITE_OK;
    if (!stmt && sqlite3_prepare_v3(db, kSql[which], -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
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

Result SqliteHive::Impl::run(Sql which, Work work) { return fromSqlite(statement(which).step(), work); }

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

Result SqliteHive::Impl::keyAlive(std::int64_t id)
{
    Statement stmt = statement(KeyAlive);
    const int rc = stmt.bind(1, id).step();
    if (rc == SQLITE_ROW)
        return Result::Success;
    return rc == SQLITE_DONE ? Result::KeyDeleted : fromSqlite(rc, Work::Reading);
}

void SqliteHive::Impl::keepCurrent()
{
    if (keptGeneration != generation) {
        // Fresh maps rather than clear(), which would walk every bucket a
        // large batch once grew.
        if (!keptValues.empty())
            keptValues = {};
        if (!keptChildren.empty())
            keptChildren = {};
        keptGeneration = generation;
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
            if (++count > kKeptValuesPerKey || rows.integer(3) == 0) {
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
    if (rc == SQLITE_ROW && !stmt.openableKeyName(1, 2))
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

SqliteHive::Impl::Cursor& SqliteHive::Impl::cursorOf(Key key, Listing listing)
{
    const bool subkeys = listing == Listing::Subkeys;
    if (key == Key::CurrentUser)
        return subkeys ? rootSubkeys : rootValues;
    Handle& handle = handles.at(static_cast<std::uintptr_t>(key));
    return subkeys ? handle.subkeys : handle.values;
}

SqliteHive::Impl::Statement SqliteHive::Impl::positioned(const Cursor& cursor, std::uint32_t index, std::int64_t id,
                                                         Sql nth, Sql from, Sql after)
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

// A fold that is not text (a damaged value row kept as bytes) sorts apart
// from the text ones; the next index is then found by counting again.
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

SqliteHive::SqliteHive(std::string path) : impl_(std::make_unique<Impl>(std::move(path))) {}

SqliteHive::~SqliteHive() = default;

const std::string& SqliteHive::path() const { return impl_->path; }

std::size_t SqliteHive::openHandleCount() const { return impl_->handles.size(); }

std::uint64_t SqliteHive::statementSteps() const
{
    std::uint64_t steps = 0;
    for (sqlite3_stmt* stmt : impl_->prepared) {
        if (stmt)
            steps += static_cast<std::uint64_t>(sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 0));
    }
    return steps;
}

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
    name = untilNul(name);
    if (valueNameTooLong(name) || (!data && size))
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
    if (!nth.openableKeyName(0, 1))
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
    ++impl_->generation;
    if (impl_->batchMetDamage && !impl_->readingBatch) {
        impl_->run(Rollback, Work::Reading);
        return Result::BadDatabase;
    }
    const Result committed = impl_->run(Commit, Work::Writing);
    if (committed != Result::Success)
        impl_->run(Rollback, Work::Reading);
    return committed;
}

Result SqliteHive::abandonBatch()
{
    assert(impl_->batchDepth > 0);
    if (impl_->batchDepth == 0)
        return Result::Success;
    // No cursor, kept value or lookup of the batch may outlive what it saw.
    ++impl_->generation;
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
    // Rolled back, the id sequence would give a key the batch made to the
    // next key made, which a handle still open on the first must not reach.
    // A key that cannot be looked up now is taken to be gone: a handle that
    // answers KeyDeleted is the lesser wrong.
    for (auto& open : impl_->handles) {
        Impl::Handle& handle = open.second;
        if (!handle.gone && impl_->keyAlive(handle.id) != Result::Success)
            handle.gone = true;
    }
    return result;
}

}  // namespace reg
