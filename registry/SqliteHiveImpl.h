#pragma once

// The inside of the SQLite hive: its connection, its handles and the state
// its calls share. Internal to the SQLite store: included by the hive's own
// files only.

#include "registry/HiveFile.h"
#include "registry/SqliteHive.h"
#include "registry/SqliteHiveCursor.h"
#include "registry/SqliteHiveStatement.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace reg {

class SqliteHive::Impl {
public:
    explicit Impl(std::string p) : path(std::move(p)) {}
    ~Impl() { closeDatabase(); }

    using Cursor = hive::Cursor;
    using Statement = hive::Statement;

    struct Handle {
        std::int64_t id;
        Access access;
        // Levels below the root, as the walk that opened the handle counted
        // them; a key's place in the tree never changes through the hive.
        std::size_t depth;
        Cursor subkeys;
        Cursor values;
        // Its key was not there once a batch was rolled back, as one the
        // batch made is not: the next key made may be given that id.
        bool gone = false;
    };

    // Within a reading batch nothing but this connection's own calls can
    // change the store, as the batch holds SQLite's shared lock. So a key's
    // values are read in one statement the first time one of them is asked
    // for, and the batch's later reads look them up. Any call that may
    // write, the end of a batch that may have written, and an abandoned
    // batch move `changes` on, which drops them all. They outlive a reading
    // batch: the next one looks them up too unless SQLite's data version
    // says another connection has committed since. Only small values of keys
    // with few are kept, so that a read never costs more than the one it
    // replaces by much; a name not found among a key's kept values is asked
    // of the store when the key holds others.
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

    // The transaction frame of one call (SqliteHiveCallScope.h).
    class CallScope;

    Result ensureOpen();
    void closeDatabase();

    Statement statement(hive::Sql which) { return prepared.get(db, which); }
    Result run(hive::Sql which, hive::Work work);
    // The first step of every transaction: notes the file's data version and,
    // when another connection has changed the file since the root was last
    // checked, checks it again. BadDatabase while the root hangs beneath a key.
    Result startView();
    // Notes that a call met a damaged key or value row, which it answers
    // BadDatabase for. From then until another program changes the file, no
    // call changes it, and a writing batch that met the damage is discarded
    // at its end: a file found damaged is left exactly as it is.
    Result metDamage();
    bool refusesWrites() const { return damagedAt == dataVersion; }

    // Whether the row's key name, in nameColumn beside its fold, can be
    // opened as that one key. The types are asked first: reading a
    // column as text converts it, after which SQLite no longer says
    // what it was.
    static bool openableKeyName(const Statement& row, int nameColumn, int foldColumn);
    // The same for a value row: whether its name is one a call can read
    // back as that one value (hive::isReadableValueName).
    static bool readableValueName(const Statement& row, int nameColumn, int foldColumn);
    // Finds the key behind a handle, checking its rights first and then that
    // the key still exists, as the platform does.
    Result resolve(Key key, Access needed, std::int64_t& id);
    // The same without the check that the key still exists, for a caller
    // whose own query tells it.
    Result resolveHandle(Key key, Access needed, std::int64_t& id);
    // After a rollback: marks gone each open handle whose key is not there.
    void markHandlesRolledBack();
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
    Statement positioned(const Cursor& cursor, std::uint32_t index, std::int64_t id, hive::Sql nth, hive::Sql from,
                         hive::Sql after);
    // Moves the cursor to the index-th row, whose fold is in `column`.
    void advance(Cursor& cursor, std::uint32_t index, const Statement& row, int column) const;

    std::string path;
    sqlite3* db = nullptr;
    hive::PreparedStatements prepared;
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
    std::uint64_t keptChanges = 0;
    std::int64_t keptVersion = 0;
    // Drops what was kept when the store may have changed since.
    void keepCurrent();
    // The values of key `id` as this batch has them, read on first use.
    Result valuesOf(std::int64_t id, const KeptValues*& values);

    // Waits for another process's lock: each wait on its own is bounded by
    // the busy timeout, and all of them by waitUntil while that is set.
    std::optional<std::chrono::steady_clock::time_point> waitUntil;
    std::chrono::steady_clock::time_point waitingSince;
    static int onBusy(void* hive, int count);
    // Counts every change this connection may have made to the store, kept
    // or undone, and every end of a batch; a cursor is good only while it
    // and dataVersion are as the cursor saw them.
    std::uint64_t generation = 0;
    // The same, but for the ends of reading batches that changed nothing:
    // kept values are good while it and dataVersion are as when read.
    std::uint64_t changes = 0;
    void changed()
    {
        ++generation;
        ++changes;
    }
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

}  // namespace reg
