#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

// What another program does to a hive file through a SQLite connection of its
// own, for the tests of what the hive makes of it.

// Runs the statements on the file: "" when they ran, else SQLite's message.
std::string runSql(const std::string& path, const std::string& sql);

// Holds a lock on the file for the object's life, as another program in the
// middle of a long read does (a writer's commit waits for it in vain), or in
// the middle of writing (every reader and writer waits in vain).
class ReadLock {
public:
    enum class Kind { Shared, Exclusive };
    explicit ReadLock(const std::string& path, Kind kind = Kind::Shared);
    ~ReadLock();
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

    bool held() const { return held_; }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

// Where a call of the hive meets a damage: in a walk over the keys beside
// the damaged one, nowhere (the damaged keys cannot be reached from the
// root), or in every call (the root itself hangs beneath a key).
enum class DamageReach { WhereMet, Unreachable, Everywhere };

// A key tree damaged in a way SQLite's own integrity check does not see.
struct TreeDamage {
    const char* what;
    const char* sql;
    DamageReach reach;
};

// The key rows of the file that no walk down from the root reaches, each as
// its columns, so that a test can see they were left exactly as they were.
std::string unreachableKeyRows(const std::string& path);

// Every kind of damage the hive must refuse. Each statement works on any
// hive whose newest key lies two levels beneath the root.
const std::vector<TreeDamage>& treeDamages();

// A value row damaged so that a listing would name a value no lookup by
// that name finds, or finds as another: its name or its fold as no call
// writes them. Each statement works on any hive with a value named "Top";
// `lookup` is a name whose lookup meets the damaged row (none when no name
// a call may be given leads to it).
struct ValueDamage {
    const char* what;
    const char* sql;
    const char* lookup;
};

// Every kind of value row damage the hive must refuse.
const std::vector<ValueDamage>& valueDamages();
