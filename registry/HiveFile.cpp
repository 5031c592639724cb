#include "registry/HiveFile.h"

#include "registry/NameFold.h"
#include "registry/SqliteHive.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace reg::hive {

namespace {

// Marks a database as one of our hives ("FASR"), so that another program's
// SQLite file is recognised and left alone.
constexpr std::int32_t kApplicationId = 0x46415352;
// Version 1 folded only ASCII letters; 2 folds names as the platform does.
constexpr std::int32_t kSchemaVersion = 2;

// Keys and values keep their names as created; `fold` is the name as
// foldName folds it, which makes lookups case-insensitive as the platform's
// are and orders enumeration as the reference registry (Wine's) orders it:
// "_u" before "b" before "Charlie" before "É". AUTOINCREMENT keeps the id of
// a deleted key from ever being given to a new one, so a stale handle cannot
// reach it.
constexpr const char* kSchema = R"sql(
CREATE TABLE keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL,
    fold TEXT NOT NULL,
    written INTEGER NOT NULL,
    UNIQUE(parent, fold));
CREATE TABLE vals(
    key INTEGER NOT NULL,
    fold TEXT NOT NULL,
    name TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY(key, fold)) WITHOUT ROWID;
)sql";

// The name rules as SQL functions of the hive's connections, for the checks
// and sizes worked out inside a query. A name or data of another type (a
// damaged row) is taken as its bytes.
std::string_view sqlArgument(sqlite3_value* value)
{
    const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
    return bytes ? std::string_view(bytes, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string_view();
}

void sqlFold(sqlite3_context* context, int, sqlite3_value** args)
{
    const std::string folded = foldName(sqlArgument(args[0]));
    sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void sqlUtf16Length(sqlite3_context* context, int, sqlite3_value** args)
{
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(utf16Length(sqlArgument(args[0]))));
}

// 1 for a value row whose name and fold are both text and readable, else 0.
// The types are asked first, as reading a value as text converts it.
void sqlReadableValue(sqlite3_context* context, int, sqlite3_value** args)
{
    const bool text = sqlite3_value_type(args[0]) == SQLITE_TEXT && sqlite3_value_type(args[1]) == SQLITE_TEXT;
    sqlite3_result_int(context, text && isReadableValueName(sqlArgument(args[0]), sqlArgument(args[1])) ? 1 : 0);
}

int addNameFunctions(sqlite3* db)
{
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    int rc = sqlite3_create_function_v2(db, "fas_fold", 1, kFlags, nullptr, sqlFold, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "fas_utf16_length", 1, kFlags, nullptr, sqlUtf16Length, nullptr, nullptr,
                                        nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "fas_readable_value", 2, kFlags, nullptr, sqlReadableValue, nullptr,
                                        nullptr, nullptr);
    return rc;
}

// When the statement a connection is running began, and how long one may
// run, for the progress handler that stops it. Made with the connection and
// freed as it closes.
struct StatementClock {
    std::chrono::steady_clock::duration limit;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// SQLite reports each statement as it begins; the triggers whose start it
// would report too never run on the hive's connections.
int onTrace(unsigned event, void* context, void*, void*)
{
    auto* clock = static_cast<StatementClock*>(context);
    if (event == SQLITE_TRACE_CLOSE)
        delete clock;
    else if (event == SQLITE_TRACE_STMT)
        clock->started = std::chrono::steady_clock::now();
    return 0;
}

// Answering other than 0 stops the statement with SQLITE_INTERRUPT.
int onProgress(void* context)
{
    const auto* clock = static_cast<const StatementClock*>(context);
    return std::chrono::steady_clock::now() - clock->started > clock->limit ? 1 : 0;
}

// How often, in SQLite's virtual machine steps, a running statement looks at
// its clock: some microseconds apart, which costs nothing a call would notice.
constexpr int kStepsBetweenClockReadings = 1000;

// Stops every statement of the connection that runs too long, and keeps it
// from running what another program may have put in the file: a trigger or
// a view could make any of the hive's statements do something else or never
// end. The hive makes neither and refuses a file that holds one; these keep
// one added while the hive is open from ever running. Defensive mode also
// refuses the few statements that could damage the file on purpose.
int guardConnection(sqlite3* db, std::chrono::milliseconds statementLimit)
{
    int rc = SQLITE_OK;
    for (const auto& [option, value] :
         {std::pair{SQLITE_DBCONFIG_ENABLE_TRIGGER, 0}, std::pair{SQLITE_DBCONFIG_ENABLE_VIEW, 0},
          std::pair{SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0}, std::pair{SQLITE_DBCONFIG_DEFENSIVE, 1}}) {
        if (rc == SQLITE_OK)
            rc = sqlite3_db_config(db, option, value, nullptr);
    }
    if (rc != SQLITE_OK)
        return rc;
    auto* clock = new (std::nothrow) StatementClock{statementLimit};
    if (!clock)
        return SQLITE_NOMEM;
    if (const int traced = sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_CLOSE, onTrace, clock);
        traced != SQLITE_OK) {
        delete clock;
        return traced;
    }
    sqlite3_progress_handler(db, kStepsBetweenClockReadings, onProgress, clock);
    return SQLITE_OK;
}

// One object of a database's schema as sqlite_schema lists it: its kind, its
// name, its table and the statement that made it (none for an index SQLite
// makes of its own accord).
struct SchemaRow {
    std::string type;
    std::string name;
    std::string table;
    std::optional<std::string> sql;
    bool operator==(const SchemaRow& other) const = default;
};

std::optional<std::string> textColumn(sqlite3_stmt* stmt, int column)
{
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// Every object of the connection's main database, in one order for any
// database that holds the same objects.
int readSchema(sqlite3* db, std::vector<SchemaRow>& rows)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name", -1,
                                &stmt, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            rows.push_back({textColumn(stmt, 0).value_or(""), textColumn(stmt, 1).value_or(""),
                            textColumn(stmt, 2).value_or(""), textColumn(stmt, 3)});
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The schema every hive has, as SQLite keeps it for kSchema: read from one
// made in memory, so that it is the very text SQLite wrote into each hive
// and lists the objects SQLite adds (the table AUTOINCREMENT keeps its
// counter in, the index that keeps siblings' folds apart).
int hiveSchema(std::vector<SchemaRow>& rows)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = readSchema(db, rows);
    sqlite3_close(db);
    return rc;
}

// A hive keeps to the rollback journal (see SqliteHive.h), and the
// write-ahead log is the one journal mode SQLite keeps in the file, so a hive
// another program has put in it is put back before it is used. The
// connection has read the schema and so knows the file's mode; for a file in
// the rollback journal this changes nothing. Leaving the write-ahead log
// needs every other connection to the file closed, and SQLite does not wait
// for that of its own accord: the busy handler waits as for a lock.
Result keepRollbackJournal(sqlite3* db, BusyHandler busy)
{
    for (int count = 0;; ++count) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode = DELETE", -1, &stmt, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(stmt);
        const bool kept = rc == SQLITE_ROW && textColumn(stmt, 0) == "delete";
        sqlite3_finalize(stmt);
        if (kept)
            return Result::Success;
        // SQLite answers with the mode it kept when it would not change it.
        if (rc == SQLITE_ROW)
            return Result::Busy;
        if ((rc & 0xff) != SQLITE_BUSY || busy.call(busy.context, count) == 0)
            return fromSqlite(rc, Work::Writing);
    }
}

// Gives every name of a version 1 hive the fold it has now. A name that two
// siblings would then share keeps its old fold: both keys are kept, and the
// one whose fold is new is the one a lookup finds.
constexpr const char* kRefoldScript =
    "BEGIN IMMEDIATE;"
    "UPDATE OR IGNORE keys SET fold = fas_fold(name) WHERE id <> 1 AND fold <> fas_fold(name);"
    "UPDATE OR IGNORE vals SET fold = fas_fold(name) WHERE fold <> fas_fold(name);"
    "PRAGMA user_version = 2;"
    "COMMIT;";

// Creates each missing folder of `folder` with mode 0700, whatever the umask.
bool makeFolders(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string prefix = folder.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            ::chmod(prefix.c_str(), 0700);
        } else if (errno != EEXIST) {
            return false;
        } else {
            struct stat st {};
            if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

// The hive's folder is where its file, journal and builds are made and
// replaced. Another user who owns it or may write to it could put a file of
// their choosing there, or take the user's records, so such a folder is used
// for nothing.
bool folderIsPrivate(const std::string& folder)
{
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Runs the statements of a script on a connection, stopping at the first error.
int execScript(sqlite3* db, const std::string& sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

std::string initialisationScript()
{
    return "BEGIN IMMEDIATE;" + std::string(kSchema) +
           "INSERT INTO keys(id, parent, name, fold, written) VALUES(1, 0, '', '', " +
           std::to_string(fileTimeNow()) + ");" +
           "PRAGMA application_id = " + std::to_string(kApplicationId) + ";" +
           "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";" + "COMMIT;";
}

// Removes the private build files of processes that died while building a
// hive (killed during their first start).
void removeAbandonedBuilds(const std::string& path)
{
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".new-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ::unlink((folder + "/" + name).c_str());
    }
    ::closedir(dir);
}

// Builds a new hive in a private file beside the target and links it into
// place only when complete, so that no other process ever sees a half-made
// hive, and an empty file found at the path is known not to be ours.
Result createHiveFile(const std::string& path, BusyHandler busy)
{
    std::random_device random;
    const std::string temp = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(random());
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return Result::CantOpen;
    ::fchmod(fd, 0600);
    ::close(fd);

    sqlite3* connection = nullptr;
    Result result = openConnection(temp, busy, &connection);
    if (result == Result::Success) {
        result = initialise(connection);
        sqlite3_close(connection);
    }
    if (result == Result::Success && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST)
        result = Result::CantWrite;
    ::unlink(temp.c_str());
    ::unlink((temp + "-journal").c_str());
    if (result == Result::Success) {
        const std::string folder = path.substr(0, path.rfind('/'));
        if (const int dir = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return result;
}

}  // namespace

bool isKeptFold(std::string_view name, std::string_view fold)
{
    bool asciiFold = fold.size() == name.size();
    for (std::size_t i = 0; asciiFold && i < name.size(); ++i) {
        const char c = name[i];
        asciiFold = fold[i] == (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return asciiFold || fold == foldName(name);
}

bool isReadableValueName(std::string_view name, std::string_view fold)
{
    return name.find('\0') == std::string_view::npos && utf16Length(name) <= kMaxValueNameLength &&
           isKeptFold(name, fold);
}

std::uint64_t fileTimeNow()
{
    using namespace std::chrono;
    constexpr std::uint64_t kUnixEpochIn1601Intervals = 116444736000000000ULL;
    const auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return kUnixEpochIn1601Intervals + static_cast<std::uint64_t>(since / 100);
}

Result fromSqlite(int rc, Work work)
{
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return Result::Success;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Result::Busy;
    case SQLITE_NOMEM: return Result::NotEnoughMemory;
    case SQLITE_READONLY:
    case SQLITE_FULL: return Result::CantWrite;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH: return Result::CantOpen;
    case SQLITE_IOERR: return work == Work::Writing ? Result::CantWrite : Result::CantRead;
    // A statement stopped at kStatementTimeLimit: only a file made to trap
    // its reader keeps one running so long.
    case SQLITE_INTERRUPT: return Result::BadDatabase;
    default: return Result::BadDatabase;
    }
}

Result openConnection(const std::string& file, BusyHandler busy, sqlite3** out,
                      std::chrono::milliseconds statementLimit)
{
    sqlite3* connection = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (file == SqliteHive::kInMemory ? SQLITE_OPEN_MEMORY : 0);
    const int rc = sqlite3_open_v2(file.c_str(), &connection, flags, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(connection);
        return fromSqlite(rc, Work::Reading);
    }
    sqlite3_busy_handler(connection, busy.call, busy.context);
    int ready = addNameFunctions(connection);
    if (ready == SQLITE_OK)
        ready = guardConnection(connection, statementLimit);
    if (ready != SQLITE_OK) {
        sqlite3_close(connection);
        return fromSqlite(ready, Work::Reading);
    }
    *out = connection;
    return Result::Success;
}

Result initialise(sqlite3* db) { return fromSqlite(execScript(db, initialisationScript()), Work::Writing); }

Result ensureFile(const std::string& path, BusyHandler busy)
{
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string folder = path.substr(0, slash);
        if (!makeFolders(folder))
            return Result::CantOpen;
        if (!folderIsPrivate(folder))
            return Result::UnsafeFolder;
    }
    // A process killed between linking its new hive and removing its build
    // file leaves the file beside a good hive; clear such files at every open.
    removeAbandonedBuilds(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return Result::CantOpen;
    } else if (errno == ENOENT) {
        if (const Result made = createHiveFile(path, busy); made != Result::Success)
            return made;
    } else {
        return Result::CantOpen;
    }
    return Result::Success;
}

Result checkSchema(sqlite3* db, BusyHandler busy)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db,
                                "SELECT (SELECT application_id FROM pragma_application_id),"
                                " (SELECT user_version FROM pragma_user_version),"
                                " (SELECT encoding FROM pragma_encoding)",
                                -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    Result result = fromSqlite(rc, Work::Reading);
    int version = 0;
    if (rc == SQLITE_ROW) {
        version = sqlite3_column_int(stmt, 1);
        // A file in another text encoding would hand the name functions
        // bytes they cannot read as names.
        const bool ours = sqlite3_column_int(stmt, 0) == kApplicationId &&
                          (version == 1 || version == kSchemaVersion) && textColumn(stmt, 2) == "UTF-8";
        result = ours ? Result::Success : Result::BadDatabase;
    }
    sqlite3_finalize(stmt);
    if (result == Result::Success) {
        // Anything in the file the hive did not make (a trigger, a view, a
        // table or an index of its own, or a table defined otherwise) could
        // change what a call does or keep it from ending, so such a file is
        // no hive of ours.
        std::vector<SchemaRow> found;
        std::vector<SchemaRow> made;
        if (const int read = readSchema(db, found); read != SQLITE_OK)
            return fromSqlite(read, Work::Reading);
        if (const int built = hiveSchema(made); built != SQLITE_OK)
            return fromSqlite(built, Work::Reading);
        if (found != made)
            return Result::BadDatabase;
        if (const Result kept = keepRollbackJournal(db, busy); kept != Result::Success)
            return kept;
    }
    if (result == Result::Success && version == 1) {
        if (const int refolded = execScript(db, kRefoldScript); refolded != SQLITE_OK) {
            const Result failed = fromSqlite(refolded, Work::Writing);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return failed;
        }
    }
    if (result == Result::Success) {
        // A hive whose root key is gone cannot hold anything; treat it as damaged.
        sqlite3_stmt* root = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT 1 FROM keys WHERE id = ?1", -1, &root, nullptr) != SQLITE_OK) {
            sqlite3_finalize(root);
            return Result::BadDatabase;
        }
        sqlite3_bind_int64(root, 1, kRootId);
        rc = sqlite3_step(root);
        sqlite3_finalize(root);
        result = rc == SQLITE_ROW    ? Result::Success
                 : rc == SQLITE_DONE ? Result::BadDatabase
                                     : fromSqlite(rc, Work::Reading);
    }
    return result;
}

FileLayout layoutOf(sqlite3* db)
{
    // The file format puts the versions a writer and a reader need at bytes
    // 18 and 19 (2 for the write-ahead log) and the schema's version at 40,
    // most significant byte first.
    unsigned char header[44] = {};
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods ||
        file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK)
        return {};
    FileLayout layout;
    layout.writeAheadLog = header[18] == 2 || header[19] == 2;
    for (int i = 40; i < 44; ++i)
        layout.schemaVersion = (layout.schemaVersion << 8) | header[i];
    return layout;
}

}  // namespace reg::hive
