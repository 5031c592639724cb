// The SQLite hive's own promises: where and how its file is made, what
// survives a restart, what a damaged file gives, and what other processes see.

#include "tests/support/ChildProcess.h"
#include "registry/HiveFile.h"
#include "registry/HiveLocation.h"
#include "tests/support/OtherConnection.h"
#include "registry/SqliteHive.h"
#include "registry/TRegistry.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeListing.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <thread>

using reg::Key;
using reg::Result;

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

Result openRoot(reg::Service& hive)
{
    Key key = Key::Null;
    const Result result = hive.openKey(Key::CurrentUser, "", reg::kRead, &key);
    if (result == Result::Success)
        hive.closeKey(key);
    return result;
}

// The first column of the first row a query gives, as text.
std::string firstColumn(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        else
            verdict = sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return verdict;
}

std::string integrityOf(const std::string& path) { return firstColumn(path, "PRAGMA integrity_check"); }

// Another program's chain of `levels` keys named "Level" beneath FasTest,
// each beneath the one before.
std::string chainBeneathFasTest(int levels)
{
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(levels) +
           ") INSERT INTO keys(id, parent, name, fold, written) SELECT 100000 + i, CASE WHEN i = 1 THEN"
           " (SELECT id FROM keys WHERE parent = 1 AND fold = 'fastest') ELSE 100000 + i - 1 END,"
           " 'Level', 'level', 0 FROM n";
}

std::vector<std::string> subkeysOf(reg::Service& hive, const std::string& path)
{
    std::vector<std::string> names;
    Key key = Key::Null;
    if (hive.openKey(Key::CurrentUser, path, reg::kRead, &key) != Result::Success)
        return names;
    char name[reg::kMaxKeyNameBytes + 1];
    for (std::uint32_t index = 0;; ++index) {
        std::uint32_t length = sizeof name;
        if (hive.enumKey(key, index, name, &length) != Result::Success)
            break;
        names.emplace_back(name, length);
    }
    hive.closeKey(key);
    return names;
}

class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, std::optional<std::string> value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvironmentOverride()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::vector<std::string> peer(const std::string& hive, const std::string& mode, int count = 0)
{
    return {HIVE_PEER, hive, mode, std::to_string(count)};
}

TEST(HiveLocation, FollowsXdgStateHomeAndFallsBackToHome)
{
    struct Case {
        std::optional<std::string> xdg;
        const char* expected;
    };
    const Case cases[] = {
        {"/srv/state", "/srv/state/formautosize/registry.db"},
        {"/srv/state/", "/srv/state/formautosize/registry.db"},
        {"relative/state", "/home/user/.local/state/formautosize/registry.db"},
        {"", "/home/user/.local/state/formautosize/registry.db"},
        {std::nullopt, "/home/user/.local/state/formautosize/registry.db"},
    };
    EnvironmentOverride home("HOME", "/home/user");
    for (const Case& c : cases) {
        EnvironmentOverride xdg("XDG_STATE_HOME", c.xdg);
        EXPECT_EQ(reg::defaultHivePath(), c.expected) << c.xdg.value_or("(unset)");
    }
}

TEST(SqliteHive, MakesItsFolderAndFilePrivateWhateverTheUmask)
{
    TempDir dir;
    const std::string path = dir.file("state/formautosize/registry.db");
    const mode_t old = ::umask(0);
    {
        reg::SqliteHive hive(path);
        EXPECT_EQ(openRoot(hive), Result::Success);
    }
    ::umask(old);
    EXPECT_EQ(modeOf(dir.file("state")), 0700u);
    EXPECT_EQ(modeOf(dir.file("state/formautosize")), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(integrityOf(path), "ok");
}

TEST(SqliteHive, AFolderOfAnotherUserOrThatOthersMayWriteToIsUsedForNothing)
{
    struct Case {
        const char* what;
        mode_t mode;
        bool anotherUser;
        Result expected;
    };
    const Case cases[] = {
        {"others may write to it", 0777, false, Result::UnsafeFolder},
        {"its group may write to it", 0770, false, Result::UnsafeFolder},
        {"another user's", 0700, true, Result::UnsafeFolder},
        {"the user's own", 0700, false, Result::Success},
    };
    for (const Case& c : cases) {
        if (c.anotherUser && ::geteuid() != 0)
            continue;  // only root can give a folder away
        TempDir dir;
        const std::string folder = dir.file("formautosize");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ::chmod(folder.c_str(), c.mode);
        if (c.anotherUser) {
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        }
        {
            reg::SqliteHive hive(folder + "/registry.db");
            EXPECT_EQ(openRoot(hive), c.expected) << c.what;
        }
        EXPECT_EQ(std::filesystem::exists(folder + "/registry.db"), c.expected == Result::Success) << c.what;
        EXPECT_EQ(modeOf(folder), static_cast<unsigned>(c.mode)) << c.what;
    }
}

TEST(SqliteHive, OpeningClearsAwayHiveBuildsAbandonedByKilledProcesses)
{
    ChildProcess gone({"/bin/true"});
    const int deadPid = gone.wait() == 0 ? gone.pid() : 0;
    ASSERT_NE(deadPid, 0);
    for (const bool hiveExists : {false, true}) {
        TempDir dir;
        if (hiveExists) {
            ASSERT_EQ(openRoot(*std::make_unique<reg::SqliteHive>(dir.file("registry.db"))), Result::Success);
        }
        const std::string abandoned = dir.file("registry.db.new-" + std::to_string(deadPid) + "-7");
        const std::string building = dir.file("registry.db.new-" + std::to_string(::getpid()) + "-8");
        writeFile(abandoned, "half a hive");
        writeFile(building, "another process's build in progress");
        reg::SqliteHive hive(dir.file("registry.db"));
        ASSERT_EQ(openRoot(hive), Result::Success);
        EXPECT_FALSE(std::filesystem::exists(abandoned)) << hiveExists;
        EXPECT_TRUE(std::filesystem::exists(building)) << hiveExists;
    }
}

TEST(SqliteHive, KeepsEverythingAcrossCloseAndReopen)
{
    TempDir dir;
    const std::string path = dir.file("registry.db");
    {
        reg::SqliteHive hive(path);
        TRegistry registry(hive);
        ASSERT_TRUE(registry.OpenKey("FormAutoSize\\Button1", true));
        registry.WriteInteger("Top", 64);
        registry.WriteInteger("FontHeight", -16);
        ASSERT_TRUE(registry.OpenKey("Panels", true));
        registry.WriteInteger("0", 100);
    }
    reg::SqliteHive reopened(path);
    EXPECT_EQ(listIntegerTree(reopened, Key::CurrentUser, "FormAutoSize"),
              "[FormAutoSize]\n"
              "[FormAutoSize\\Button1]\nFontHeight = -16\nTop = 64\n"
              "[FormAutoSize\\Button1\\Panels]\n0 = 100\n");
}

// A hive of the first version folded only ASCII letters. Opened now, its
// names fold as the platform's do, and two siblings that are one name under
// the new rule are both kept.
TEST(SqliteHive, AFirstVersionHiveIsRefoldedAndKeepsEveryKey)
{
    TempDir dir;
    const std::string path = dir.file("registry.db");
    {
        reg::SqliteHive hive(path);
        TRegistry registry(hive);
        ASSERT_TRUE(registry.OpenKey("FasTest\\\xC3\x89t\xC3\xA9", true));  // Été
        registry.WriteInteger("\xC3\x84", 1);                               // Ä
        ASSERT_TRUE(registry.OpenKey("\\FasTest\\Plain", true));
    }
    // SQLite's own lower() folds ASCII alone, as the first version did.
    ASSERT_EQ(runSql(path, "UPDATE keys SET fold = lower(name); UPDATE vals SET fold = lower(name);"
                           "INSERT INTO keys(parent, name, fold, written) SELECT parent, '\xC3\xA9T\xC3\x89', "
                           "lower('\xC3\xA9T\xC3\x89'), 0 FROM keys WHERE name = 'Plain';"
                           "PRAGMA user_version = 1;"),
              "");
    {
        reg::SqliteHive hive(path);
        TRegistry registry(hive);
        ASSERT_TRUE(registry.OpenKey("fastest\\\xC3\xA9T\xC3\x89", false));
        EXPECT_EQ(registry.ReadInteger("\xC3\xA4"), 1);
        // The key made first has the new fold; the other sorts by its old one.
        EXPECT_EQ(subkeysOf(hive, "FasTest"),
                  (std::vector<std::string>{"Plain", "\xC3\xA9T\xC3\x89", "\xC3\x89t\xC3\xA9"}));
    }
    EXPECT_EQ(firstColumn(path, "PRAGMA user_version"), "2");
    EXPECT_EQ(integrityOf(path), "ok");
}

// An accessor's batch reads each key's values once and looks later reads
// up. Its own writes show at once, and lookups that failed before a key was
// made find it after. What a reading accessor kept serves the next one only
// while the store is unchanged: the next sees what another connection, or
// this one, wrote in between.
TEST(SqliteHive, ABatchSeesItsOwnWritesAndTheNextSeesOtherConnections)
{
    TempDir dir;
    const std::string path = dir.file("registry.db");
    reg::SqliteHive hive(path);
    reg::SqliteHive other(path);
    {
        TRegistry registry(hive);
        EXPECT_FALSE(registry.OpenKey("FasTest\\Button1", false));
        ASSERT_TRUE(registry.OpenKey("FasTest\\Button1", true));
        EXPECT_THROW(registry.ReadInteger("Top"), ERegistryException);
        registry.WriteInteger("Top", 1);
        EXPECT_EQ(registry.ReadInteger("Top"), 1);
        registry.WriteInteger("TOP", 2);
        EXPECT_EQ(registry.ReadInteger("top"), 2);
        ASSERT_TRUE(registry.OpenKey("\\FasTest\\Button1", false));
        EXPECT_EQ(registry.ReadInteger("Top"), 2);
        registry.Commit();
    }
    for (const std::int32_t written : {3, 4}) {
        {
            TRegistry writer(other);
            ASSERT_TRUE(writer.OpenKey("FasTest\\Button1", false));
            writer.WriteInteger("Top", written);
            writer.Commit();
        }
        TRegistry reader(hive, reg::kRead);
        ASSERT_TRUE(reader.OpenKeyReadOnly("FasTest\\Button1"));
        EXPECT_EQ(reader.ReadInteger("Top"), written);
    }
    // What one reading accessor kept, the next one reads again once this
    // connection itself has written, in a batch or in a call of its own.
    Key button = Key::Null;
    ASSERT_EQ(hive.openKey(Key::CurrentUser, "FasTest\\Button1", reg::kAllAccess, &button), Result::Success);
    const std::pair<std::int32_t, std::function<void(std::int32_t)>> writes[] = {
        {5,
         [&](std::int32_t written) {
             TRegistry writer(hive);
             ASSERT_TRUE(writer.OpenKey("FasTest\\Button1", false));
             writer.WriteInteger("Top", written);
             writer.Commit();
         }},
        {6,
         [&](std::int32_t written) {
             ASSERT_EQ(hive.setValue(button, "Top", reg::Type::DWord, &written, sizeof written), Result::Success);
         }},
    };
    for (const auto& [written, write] : writes) {
        write(written);
        TRegistry reader(hive, reg::kRead);
        ASSERT_TRUE(reader.OpenKeyReadOnly("FasTest\\Button1"));
        EXPECT_EQ(reader.ReadInteger("Top"), written);
    }
    EXPECT_EQ(hive.closeKey(button), Result::Success);
    {
        TRegistry writer(other);
        writer.DeleteKey("FasTest");
    }
    TRegistry reader(hive, reg::kRead);
    EXPECT_FALSE(reader.OpenKeyReadOnly("FasTest\\Button1"));
}

// Abandoning a batch takes back every call in it: keys made, values set and
// deleted, a tree deleted. This hive, another on the file and the file's
// bytes show the store as it was at the batch's beginning. One inside
// another batch takes back only its own calls, and the outer batch goes on
// to commit; inside a reading batch no read gives back what the reads kept
// of the inner one's writes. A handle on a key the batch made answers
// KeyDeleted, also once a later key may have taken its id, and one on a key
// the batch deleted reaches it again. The next batch commits as any does.
TEST(SqliteHive, AnAbandonedBatchLeavesTheStoreAsItWas)
{
    struct Case {
        const char* what;
        std::optional<reg::BatchMode> outer;  // the batch it is begun in, if any
    };
    const Case cases[] = {
        {"a batch of its own", std::nullopt},
        {"a batch inside a writing one", reg::BatchMode::Write},
        {"a batch inside a reading one", reg::BatchMode::Read},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("registry.db");
        reg::SqliteHive hive(path);
        reg::SqliteHive other(path);
        const auto make = [&](const char* subKey) {
            Key key = Key::Null;
            EXPECT_EQ(hive.createKey(Key::CurrentUser, subKey, reg::kAllAccess, &key, nullptr), Result::Success);
            return key;
        };
        const auto set = [&](Key key, const char* name, std::uint32_t value) {
            EXPECT_EQ(hive.setValue(key, name, reg::Type::DWord, &value, sizeof value), Result::Success) << name;
        };
        const auto top = [&](Key keep) {
            std::uint32_t value = 0;
            std::uint32_t size = sizeof value;
            return hive.queryValue(keep, "Top", nullptr, &value, &size) == Result::Success ? value : 0;
        };
        const Key keep = make("FasTest\\Keep");
        set(keep, "Top", 64);
        set(keep, "Left", 16);
        const Key deep = make("FasTest\\Gone\\Deep");
        set(deep, "Width", 32);
        const std::string committed = listIntegerTree(hive, Key::CurrentUser, "FasTest");
        if (c.outer) {
            ASSERT_EQ(hive.beginBatch(*c.outer), Result::Success) << c.what;
            // What the reading batch keeps of the key, to be read again.
            EXPECT_EQ(top(keep), 64u) << c.what;
            if (*c.outer == reg::BatchMode::Write)
                set(keep, "Outer", 1);
        }
        const std::string atBeginning = listIntegerTree(hive, Key::CurrentUser, "FasTest");
        const std::string bytes = readFile(path);

        ASSERT_EQ(hive.beginBatch(reg::BatchMode::Write), Result::Success) << c.what;
        Key made = Key::Null;
        ASSERT_EQ(hive.createKey(Key::CurrentUser, "FasTest\\New", reg::kAllAccess, &made, nullptr), Result::Success);
        Key sub = Key::Null;
        ASSERT_EQ(hive.createKey(made, "Sub", reg::kAllAccess, &sub, nullptr), Result::Success);
        set(sub, "A", 1);
        hive.closeKey(sub);
        set(keep, "Top", 99);
        set(keep, "Added", 5);
        EXPECT_EQ(hive.deleteValue(keep, "Left"), Result::Success);
        EXPECT_EQ(hive.deleteKey(Key::CurrentUser, "FasTest\\Gone\\Deep"), Result::Success);
        EXPECT_EQ(hive.deleteKey(Key::CurrentUser, "FasTest\\Gone"), Result::Success);
        EXPECT_EQ(top(keep), 99u) << c.what;
        ASSERT_NE(listIntegerTree(hive, Key::CurrentUser, "FasTest"), atBeginning) << c.what;
        EXPECT_EQ(hive.abandonBatch(), Result::Success) << c.what;

        EXPECT_EQ(listIntegerTree(hive, Key::CurrentUser, "FasTest"), atBeginning) << c.what;
        EXPECT_EQ(top(keep), 64u) << c.what;
        EXPECT_EQ(listIntegerTree(other, Key::CurrentUser, "FasTest"), committed) << c.what;
        EXPECT_TRUE(readFile(path) == bytes) << c.what << ": the file changed";
        reg::KeyInfo info;
        EXPECT_EQ(hive.queryInfoKey(made, &info), Result::KeyDeleted) << c.what;
        std::uint32_t width = 0;
        std::uint32_t size = sizeof width;
        EXPECT_EQ(hive.queryValue(deep, "Width", nullptr, &width, &size), Result::Success) << c.what;
        EXPECT_EQ(width, 32u) << c.what;
        if (c.outer) {
            ASSERT_EQ(hive.endBatch(), Result::Success) << c.what;
        }
        EXPECT_EQ(listIntegerTree(other, Key::CurrentUser, "FasTest"), atBeginning) << c.what;

        // Rolled back, the store would give the next key the id of the key
        // the batch made first.
        ASSERT_EQ(hive.beginBatch(reg::BatchMode::Write), Result::Success) << c.what;
        Key later = Key::Null;
        ASSERT_EQ(hive.createKey(Key::CurrentUser, "FasTest\\Later", reg::kAllAccess, &later, nullptr),
                  Result::Success);
        set(later, "B", 2);
        ASSERT_EQ(hive.endBatch(), Result::Success) << c.what;
        EXPECT_EQ(hive.queryValue(made, "B", nullptr, nullptr, &size), Result::KeyDeleted) << c.what;
        EXPECT_EQ(listIntegerTree(other, Key::CurrentUser, "FasTest\\Later"), "[FasTest\\Later]\nB = 2\n") << c.what;
        for (const Key key : {keep, deep, made, later})
            EXPECT_EQ(hive.closeKey(key), Result::Success) << c.what;
    }
}

// A batch whose commit fails is rolled back as an abandoned one is, and a
// handle on a key it made must not reach the key that takes its id next.
TEST(SqliteHive, AHandleOnAKeyOfAFailedCommitReachesNoLaterKey)
{
    TempDir dir;
    const std::string path = dir.file("registry.db");
    reg::SqliteHive hive(path);
    reg::SqliteHive other(path);
    Key base = Key::Null;
    ASSERT_EQ(hive.createKey(Key::CurrentUser, "FasTest", reg::kAllAccess, &base, nullptr), Result::Success);
    ASSERT_EQ(hive.beginBatch(reg::BatchMode::Write), Result::Success);
    Key made = Key::Null;
    ASSERT_EQ(hive.createKey(base, "Made", reg::kAllAccess, &made, nullptr), Result::Success);
    {
        ReadLock reader(path);
        ASSERT_TRUE(reader.held());
        hive.limitWaits(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
        EXPECT_EQ(hive.endBatch(), Result::Busy);
        hive.limitWaits(std::nullopt);
    }
    Key later = Key::Null;
    ASSERT_EQ(hive.createKey(base, "Later", reg::kAllAccess, &later, nullptr), Result::Success);
    const std::uint32_t value = 7;
    EXPECT_EQ(hive.setValue(made, "Stray", reg::Type::DWord, &value, sizeof value), Result::KeyDeleted);
    EXPECT_EQ(listIntegerTree(other, Key::CurrentUser, "FasTest"), "[FasTest]\n[FasTest\\Later]\n");
    for (const Key key : {base, made, later})
        EXPECT_EQ(hive.closeKey(key), Result::Success);
}

TEST(SqliteHive, AFreedAccessorLeavesNoHandleOpen)
{
    reg::SqliteHive hive(reg::SqliteHive::kInMemory);
    {
        TRegistry registry(hive);
        ASSERT_TRUE(registry.OpenKey("FasTest\\A", true));
        ASSERT_TRUE(registry.OpenKey("B", true));
        EXPECT_EQ(hive.openHandleCount(), 1u);
    }
    EXPECT_EQ(hive.openHandleCount(), 0u);
}

TEST(SqliteHive, InMemoryHivesArePrivate)
{
    reg::SqliteHive first(reg::SqliteHive::kInMemory);
    reg::SqliteHive second(reg::SqliteHive::kInMemory);
    TRegistry(first).CreateKey("FasTest");
    EXPECT_TRUE(TRegistry(first).KeyExists("FasTest"));
    EXPECT_FALSE(TRegistry(second).KeyExists("FasTest"));
}

TEST(SqliteHive, AFileThatIsNotAUsableHiveGivesErrorsAndIsLeftAlone)
{
    TempDir dir;
    std::string validHive;
    {
        const std::string path = dir.file("valid.db");
        reg::SqliteHive hive(path);
        TRegistry registry(hive);
        for (int i = 0; i < 200; ++i) {
            registry.OpenKey("\\FasTest\\Record" + std::to_string(i), true);
            registry.WriteInteger("Top", i);
        }
    }
    validHive = readFile(dir.file("valid.db"));
    ASSERT_GT(validHive.size(), 8192u);

    std::string foreign = dir.file("foreign.db");
    {
        sqlite3* db = nullptr;
        sqlite3_open(foreign.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('mine');", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    std::mt19937 random(7);
    std::string noise(10000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());

    struct Case {
        std::string what;
        std::string content;
        Result expected;
    };
    std::vector<Case> cases = {
        {"random bytes", noise, Result::BadDatabase},
        {"an empty file", "", Result::BadDatabase},
        {"another program's database", readFile(foreign), Result::BadDatabase},
        {"a hive cut short", validHive.substr(0, 4096), Result::BadDatabase},
        {"a hive header alone", validHive.substr(0, 60), Result::BadDatabase},
    };
    // A hive's own tables and identity, in a file whose text is kept in
    // UTF-16, which the hive's name functions would read as other names.
    {
        const std::string path = dir.file("utf16.db");
        writeFile(path, "");
        const std::string valid = dir.file("valid.db");
        ASSERT_EQ(runSql(path, "PRAGMA encoding = 'UTF-16le';" +
                                   firstColumn(valid,
                                               "SELECT group_concat(sql, ';') FROM sqlite_schema"
                                               " WHERE name IN ('keys', 'vals')") +
                                   "; INSERT INTO keys VALUES(1, 0, '', '', 0); PRAGMA application_id = " +
                                   firstColumn(valid, "PRAGMA application_id") + "; PRAGMA user_version = 2;"),
                  "");
        ASSERT_EQ(firstColumn(path, "PRAGMA encoding"), "UTF-16le");
        cases.push_back({"a hive kept in UTF-16", readFile(path), Result::BadDatabase});
    }
    // Sound files to SQLite whose root hangs beneath a key, so that a walk
    // down from it could go round for ever. Damage below the root is met
    // where a call meets it, as the test after the next shows.
    for (const TreeDamage& damage : treeDamages()) {
        if (damage.reach != DamageReach::Everywhere)
            continue;
        const std::string path = dir.file("tree.db");
        writeFile(path, validHive);
        ASSERT_EQ(runSql(path, damage.sql), "") << damage.what;
        ASSERT_EQ(integrityOf(path), "ok") << damage.what;
        cases.push_back({damage.what, readFile(path), Result::BadDatabase});
    }
    for (const Case& c : cases) {
        const std::string path = dir.file("damaged.db");
        writeFile(path, c.content);
        {
            reg::SqliteHive hive(path);
            EXPECT_EQ(openRoot(hive), c.expected) << c.what;
            Key key = Key::Null;
            EXPECT_EQ(hive.createKey(Key::CurrentUser, "FormAutoSize", reg::kAllAccess, &key, nullptr), c.expected)
                << c.what;
            TRegistry registry(hive);
            EXPECT_FALSE(registry.KeyExists("FasTest")) << c.what;
            EXPECT_THROW(registry.CreateKey("FormAutoSize"), ERegistryException) << c.what;
        }
        EXPECT_EQ(readFile(path), c.content) << c.what;
        std::remove(path.c_str());
    }

    const std::string folder = dir.file("folder.db");
    ::mkdir(folder.c_str(), 0700);
    reg::SqliteHive hive(folder);
    EXPECT_EQ(openRoot(hive), Result::CantOpen);
    struct stat st {};
    EXPECT_TRUE(::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// Another program may alter the tables so that what a call asks of them
// cannot even be put as a query. The file is then no hive of ours, whether
// the hive had it open before the change or not: each call answers
// BadDatabase, no batch begins, and nothing is written.
TEST(SqliteHive, ACallTheAlteredTablesCannotAnswerGivesBadDatabaseAndWritesNothing)
{
    TempDir dir;
    const std::string path = dir.file("registry.db");
    {
        reg::SqliteHive hive(path);
        TRegistry registry(hive);
        ASSERT_TRUE(registry.OpenKey("FasTest", true));
        registry.WriteInteger("Top", 1);
    }
    reg::SqliteHive hive(path);
    Key key = Key::Null;
    ASSERT_EQ(hive.openKey(Key::CurrentUser, "FasTest", reg::kAllAccess, &key), Result::Success);
    ASSERT_EQ(runSql(path, "ALTER TABLE vals RENAME COLUMN data TO payload"), "");
    const std::string altered = readFile(path);

    const std::uint32_t one = 1;
    std::uint32_t size = 0;
    char name[16];
    std::uint32_t length = sizeof name;
    reg::KeyInfo info;
    const struct {
        const char* what;
        std::function<Result()> call;
    } cases[] = {
        {"setValue", [&] { return hive.setValue(key, "Top", reg::Type::DWord, &one, sizeof one); }},
        {"queryValue", [&] { return hive.queryValue(key, "Top", nullptr, nullptr, &size); }},
        {"enumValue", [&] { return hive.enumValue(key, 0, name, &length, nullptr, nullptr, nullptr); }},
        {"queryInfoKey", [&] { return hive.queryInfoKey(key, &info); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), Result::BadDatabase) << c.what;
        for (const reg::BatchMode batch : {reg::BatchMode::Read, reg::BatchMode::Write})
            EXPECT_EQ(hive.beginBatch(batch), Result::BadDatabase) << c.what;
    }
    EXPECT_EQ(hive.closeKey(key), Result::Success);
    EXPECT_EQ(hive.openKey(Key::CurrentUser, "FasTest", reg::kRead, &key), Result::BadDatabase);
    EXPECT_EQ(readFile(path), altered);
    reg::SqliteHive reopened(path);
    EXPECT_EQ(openRoot(reopened), Result::BadDatabase);
    EXPECT_EQ(readFile(path), altered);
}

// Another program may put into the hive's file what the hive never makes:
// a trigger that never ends or that rewrites what a call writes, a view,
// a table or an index of its own, a table of other columns, statistics.
// Any of them could change what a call does or keep it from ever ending, so
// every kind of call answers BadDatabase, whether the file was so before the
// hive first used it or became so while it was open, and no byte of the
// file changes. (Without the check a call here could hang; the test's
// timeout ends it.)
TEST(SqliteHive, AFileHoldingWhatTheHiveNeverMakesGivesBadDatabaseToEveryCallAndIsLeftAlone)
{
    TempDir dir;
    const std::string valid = dir.file("valid.db");
    {
        reg::SqliteHive hive(valid);
        TRegistry registry(hive);
        ASSERT_TRUE(registry.OpenKey("FasTest\\Record", true));
        registry.WriteInteger("Width", 1000);
    }
    const struct {
        const char* what;
        const char* sql;
    } hostile[] = {
        {"a trigger that never ends",
         "CREATE TRIGGER spin BEFORE DELETE ON keys BEGIN"
         " SELECT (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n); END"},
        {"a trigger that rewrites what is written",
         "CREATE TRIGGER rewrite AFTER INSERT ON vals BEGIN"
         " UPDATE vals SET data = x'e8030000' WHERE key = new.key AND fold = new.fold; END"},
        {"a view", "CREATE VIEW everything AS SELECT * FROM keys"},
        {"a table of another program", "CREATE TABLE notes(text TEXT)"},
        {"an index of another program", "CREATE INDEX by_name ON keys(name)"},
        {"a table with a column more", "ALTER TABLE keys ADD COLUMN note TEXT"},
        {"the statistics of ANALYZE", "ANALYZE"},
    };
    const std::uint32_t five = 5;
    char name[16];
    std::uint32_t length = sizeof name;
    std::uint32_t size = 0;
    reg::KeyInfo info;
    Key key = Key::Null;
    const struct {
        const char* what;
        std::function<Result(reg::Service&)> call;
    } calls[] = {
        {"openKey", [&](reg::Service& s) { return s.openKey(Key::CurrentUser, "FasTest", reg::kRead, &key); }},
        {"createKey",
         [&](reg::Service& s) { return s.createKey(Key::CurrentUser, "Other", reg::kAllAccess, &key, nullptr); }},
        {"deleteKey", [&](reg::Service& s) { return s.deleteKey(Key::CurrentUser, "FasTest\\Record"); }},
        {"setValue",
         [&](reg::Service& s) { return s.setValue(Key::CurrentUser, "Width", reg::Type::DWord, &five, 4); }},
        {"queryValue",
         [&](reg::Service& s) { return s.queryValue(Key::CurrentUser, "Width", nullptr, nullptr, &size); }},
        {"deleteValue", [&](reg::Service& s) { return s.deleteValue(Key::CurrentUser, "Width"); }},
        {"enumKey", [&](reg::Service& s) { return s.enumKey(Key::CurrentUser, 0, name, &length); }},
        {"enumValue",
         [&](reg::Service& s) { return s.enumValue(Key::CurrentUser, 0, name, &length, nullptr, nullptr, nullptr); }},
        {"queryInfoKey", [&](reg::Service& s) { return s.queryInfoKey(Key::CurrentUser, &info); }},
        {"beginBatch", [&](reg::Service& s) { return s.beginBatch(reg::BatchMode::Write); }},
    };
    enum class Since { BeforeTheFirstCall, WhileTheHiveWasOpen };
    for (const auto& h : hostile) {
        for (const Since since : {Since::BeforeTheFirstCall, Since::WhileTheHiveWasOpen}) {
            const std::string when = since == Since::BeforeTheFirstCall ? " before the first call" : " while open";
            const std::string path = dir.file("hostile.db");
            writeFile(path, readFile(valid));
            auto open = std::make_unique<reg::SqliteHive>(path);
            if (since == Since::WhileTheHiveWasOpen) {
                ASSERT_EQ(openRoot(*open), Result::Success) << h.what;
            }
            ASSERT_EQ(runSql(path, h.sql), "") << h.what;
            const std::string content = readFile(path);
            for (const auto& c : calls) {
                // Each call is the first of a hive of its own, or the next of the open one.
                std::unique_ptr<reg::SqliteHive> fresh;
                if (since == Since::BeforeTheFirstCall)
                    fresh = std::make_unique<reg::SqliteHive>(path);
                EXPECT_EQ(c.call(fresh ? *fresh : *open), Result::BadDatabase) << h.what << when << ": " << c.what;
            }
            open.reset();
            EXPECT_EQ(readFile(path), content) << h.what << when;
        }
    }
}

// Whatever a file holds, no statement on a hive's connection runs without
// end: one is stopped once it has run past the limit, and answers
// BadDatabase. Nor does a trigger or a view run there, should another
// program add one after the file was checked.
TEST(SqliteHive, AHiveConnectionStopsARunawayStatementAndRunsNoTriggerOrView)
{
    sqlite3* db = nullptr;
    const reg::hive::BusyHandler noWait{[](void*, int) { return 0; }, nullptr};
    ASSERT_EQ(reg::hive::openConnection(reg::SqliteHive::kInMemory, noWait, &db, std::chrono::milliseconds(100)),
              Result::Success);
    const int endless =
        sqlite3_exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n",
                     nullptr, nullptr, nullptr);
    EXPECT_EQ(endless, SQLITE_INTERRUPT);
    EXPECT_EQ(reg::hive::fromSqlite(endless, reg::hive::Work::Reading), Result::BadDatabase);

    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t(x); CREATE VIEW v AS SELECT x FROM t;"
                           "CREATE TRIGGER doubled AFTER INSERT ON t BEGIN UPDATE t SET x = 2 * x; END;"
                           "INSERT INTO t VALUES(1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT x FROM t", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
    sqlite3_finalize(stmt);
    EXPECT_NE(sqlite3_prepare_v2(db, "SELECT x FROM v", -1, &stmt, nullptr), SQLITE_OK);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// The hive keeps to the rollback journal, yet write-ahead logging, once
// another program sets it, stays with the file for every later connection.
// The next call puts the file back and keeps what was written meanwhile.
// While another program keeps the file open in that mode a call waits for it
// as for a lock, and then answers Busy rather than write through the log.
TEST(SqliteHive, AFilePutInWriteAheadLogModeIsPutBackByTheNextCallWithItsData)
{
    const auto inWriteAheadLogMode = [](const std::string& path) {
        const std::string header = readFile(path);
        return header.size() > 19 && header[18] == 2;
    };
    enum class Hive { Closed, Open };
    enum class Other { Closes, StaysOpen };
    const struct {
        const char* what;
        Hive hive;
        Other other;
    } cases[] = {
        {"while no hive had it open", Hive::Closed, Other::Closes},
        {"while the hive had it open", Hive::Open, Other::Closes},
        {"by a program that keeps it open", Hive::Open, Other::StaysOpen},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("registry.db");
        {
            reg::SqliteHive hive(path);
            TRegistry registry(hive);
            ASSERT_TRUE(registry.OpenKey("FasTest", true));
            registry.WriteInteger("Gen", 1);
        }
        auto hive = std::make_unique<reg::SqliteHive>(path);
        if (c.hive == Hive::Open) {
            ASSERT_EQ(openRoot(*hive), Result::Success) << c.what;
        }
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode = WAL; UPDATE vals SET data = x'02000000'", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        ASSERT_TRUE(inWriteAheadLogMode(path)) << c.what;
        if (c.other == Other::StaysOpen) {
            hive->limitWaits(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
            EXPECT_EQ(openRoot(*hive), Result::Busy) << c.what;
            EXPECT_TRUE(inWriteAheadLogMode(path)) << c.what;
            hive->limitWaits(std::nullopt);
        }
        sqlite3_close(other);
        EXPECT_EQ(listIntegerTree(*hive, Key::CurrentUser, "FasTest"), "[FasTest]\nGen = 2\n") << c.what;
        EXPECT_FALSE(inWriteAheadLogMode(path)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << c.what;
        hive.reset();
        EXPECT_EQ(integrityOf(path), "ok") << c.what;
    }
}

// Another program may damage key rows while the hive is open. A pass that
// meets the damage is refused (the accessor says so in its own way) and
// changes nothing from then on; rows no walk down from the root can reach are
// never met, and the hive beside them stays usable and leaves them as they
// are; a root beneath one of its keys makes every call fail. Once the damage
// is undone the hive is usable again.
TEST(SqliteHive, ATreeDamagedWhileTheHiveIsOpenIsRefusedWhereItIsMetAndLeftAlone)
{
    TempDir dir;
    const std::string path = dir.file("registry.db");
    reg::SqliteHive hive(path);
    {
        TRegistry registry(hive);
        ASSERT_TRUE(registry.OpenKey("FasTest\\Record", true));
        registry.WriteInteger("Top", 1);
    }
    const std::string sound = readFile(path);
    for (const TreeDamage& damage : treeDamages()) {
        ASSERT_EQ(runSql(path, damage.sql), "") << damage.what;
        const std::string damaged = readFile(path);
        const std::string unreached = unreachableKeyRows(path);
        {
            TRegistry registry(hive);
            switch (damage.reach) {
            case DamageReach::Everywhere:
                EXPECT_FALSE(registry.KeyExists("FasTest")) << damage.what;
                EXPECT_FALSE(registry.DeleteKey("FasTest")) << damage.what;
                EXPECT_THROW(registry.CreateKey("Elsewhere"), ERegistryException) << damage.what;
                break;
            case DamageReach::WhereMet:
                EXPECT_TRUE(registry.KeyExists("FasTest")) << damage.what;
                EXPECT_FALSE(registry.DeleteKey("FasTest")) << damage.what;
                // Met once, the damage keeps the pass from writing anywhere.
                EXPECT_THROW(registry.CreateKey("Elsewhere"), ERegistryException) << damage.what;
                break;
            case DamageReach::Unreachable:
                EXPECT_TRUE(registry.CreateKey("Elsewhere")) << damage.what;
                EXPECT_TRUE(registry.DeleteKey("Elsewhere")) << damage.what;
                break;
            }
        }
        if (damage.reach == DamageReach::Unreachable) {
            EXPECT_NE(unreached, "") << damage.what;
            EXPECT_EQ(unreachableKeyRows(path), unreached) << damage.what;
        } else {
            EXPECT_EQ(readFile(path), damaged) << damage.what;
        }
        // Undone by the same other program: the saved sound file's rows again.
        writeFile(dir.file("sound.db"), sound);
        ASSERT_EQ(runSql(path, "ATTACH '" + dir.file("sound.db") + "' AS sound; BEGIN;"
                               " DELETE FROM main.keys; INSERT INTO main.keys SELECT * FROM sound.keys; COMMIT;"),
                  "")
            << damage.what;
        EXPECT_EQ(listIntegerTree(hive, Key::CurrentUser, "FasTest"), "[FasTest]\n[FasTest\\Record]\nTop = 1\n")
            << damage.what;
    }
}

// Value rows another program damaged are met as key rows are. A listing of
// a key's values, or its information, that would take in a value no call can
// read back by its name, and a lookup that finds a row whose name is not the
// one asked for, answer that the file is not a usable hive, rather than leave
// a backup without the value and say nothing; from then on the hive writes
// nothing, and the file stays as it is. The values beside the damaged one
// are still read, in a batch and outside one, and once the damage is undone
// the key lists whole again.
TEST(SqliteHive, ADamagedValueRowIsRefusedWhereItIsMetAndLeftAlone)
{
    TempDir dir;
    const std::string path = dir.file("registry.db");
    reg::SqliteHive hive(path);
    {
        TRegistry registry(hive);
        ASSERT_TRUE(registry.OpenKey("FasTest\\Record", true));
        for (const char* name : {"Left", "Top", "Width"})
            registry.WriteInteger(name, 1);
    }
    const std::string sound = readFile(path);
    const std::string listing = listIntegerTree(hive, Key::CurrentUser, "FasTest");
    // Room for the longest name a damaged row may have, so that none fails for want of it.
    std::vector<char> name(1 << 16);
    const std::uint32_t one = 1;
    for (const ValueDamage& damage : valueDamages()) {
        ASSERT_EQ(runSql(path, damage.sql), "") << damage.what;
        const std::string damaged = readFile(path);
        Key key = Key::Null;
        ASSERT_EQ(hive.openKey(Key::CurrentUser, "FasTest\\Record", reg::kRead, &key), Result::Success) << damage.what;
        Result listed = Result::Success;
        for (std::uint32_t index = 0; listed == Result::Success; ++index) {
            auto length = static_cast<std::uint32_t>(name.size());
            listed = hive.enumValue(key, index, name.data(), &length, nullptr, nullptr, nullptr);
        }
        EXPECT_EQ(listed, Result::BadDatabase) << damage.what;
        reg::KeyInfo info;
        EXPECT_EQ(hive.queryInfoKey(key, &info), Result::BadDatabase) << damage.what;
        for (const bool inABatch : {false, true}) {
            const std::string where = inABatch ? " in a batch" : " outside a batch";
            if (inABatch) {
                ASSERT_EQ(hive.beginBatch(reg::BatchMode::Read), Result::Success) << damage.what;
            }
            std::uint32_t size = 0;
            EXPECT_EQ(hive.queryValue(key, "Left", nullptr, nullptr, &size), Result::Success) << damage.what << where;
            if (damage.lookup) {
                EXPECT_EQ(hive.queryValue(key, damage.lookup, nullptr, nullptr, &size), Result::BadDatabase)
                    << damage.what << where;
            }
            if (inABatch) {
                EXPECT_EQ(hive.endBatch(), Result::Success) << damage.what;
            }
        }
        EXPECT_EQ(hive.setValue(Key::CurrentUser, "Elsewhere", reg::Type::DWord, &one, sizeof one), Result::BadDatabase)
            << damage.what;
        EXPECT_EQ(hive.closeKey(key), Result::Success);
        EXPECT_EQ(readFile(path), damaged) << damage.what;

        writeFile(dir.file("sound.db"), sound);
        ASSERT_EQ(runSql(path, "ATTACH '" + dir.file("sound.db") +
                                   "' AS sound; BEGIN;"
                                   " DELETE FROM main.vals; INSERT INTO main.vals SELECT * FROM sound.vals; COMMIT;"),
                  "")
            << damage.what;
        EXPECT_EQ(listIntegerTree(hive, Key::CurrentUser, "FasTest"), listing) << damage.what;
        EXPECT_EQ(hive.setValue(Key::CurrentUser, "Elsewhere", reg::Type::DWord, &one, sizeof one), Result::Success)
            << damage.what;
        EXPECT_EQ(hive.deleteValue(Key::CurrentUser, "Elsewhere"), Result::Success) << damage.what;
    }
}

// A pass right after another program's write does the same work however many
// keys are elsewhere in the hive: the hive checks what a call touches, not
// the whole tree. The work is counted in SQLite's steps, which, unlike time,
// do not depend on the machine.
TEST(SqliteHive, APassAfterAnotherProgramsWriteCostsTheSameHoweverManyKeysAreElsewhere)
{
    const auto stepsOfAPass = [](int keysElsewhere) {
        TempDir dir;
        const std::string path = dir.file("registry.db");
        reg::SqliteHive hive(path);
        {
            TRegistry registry(hive);
            registry.CreateKey("Elsewhere");
            registry.OpenKey("FormAutoSize\\Button1", true);
            registry.WriteInteger("Top", 64);
        }
        EXPECT_EQ(runSql(path, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                   std::to_string(keysElsewhere) +
                                   ") INSERT INTO keys(parent, name, fold, written) SELECT"
                                   " (SELECT id FROM keys WHERE fold = 'elsewhere'), 'K' || i, 'k' || i, 0 FROM n"),
                  "");
        std::uint64_t steps = 0;
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(runSql(path, "UPDATE keys SET written = written + 1 WHERE fold = 'elsewhere'"), "");
            const std::uint64_t before = hive.statementSteps();
            TRegistry registry(hive, reg::kRead);
            EXPECT_TRUE(registry.OpenKeyReadOnly("FormAutoSize\\Button1"));
            EXPECT_EQ(registry.ReadInteger("Top"), 64);
            steps = hive.statementSteps() - before;
        }
        return steps;
    };
    const std::uint64_t few = stepsOfAPass(1000);
    EXPECT_GT(few, 0u);
    EXPECT_EQ(stepsOfAPass(20000), few);
}

// No call makes a key deeper than the platform's trees may go, as the
// platform refuses it, and a failed call makes none of the keys on its path.
// A deeper tree that another program wrote can still be opened, listed and
// deleted.
TEST(SqliteHive, NoKeyIsMadeDeeperThanTheTreesMayGoButADeeperTreeCanBeDeleted)
{
    TempDir dir;
    const std::string path = dir.file("registry.db");
    reg::SqliteHive hive(path);
    ASSERT_EQ(hive.beginBatch(reg::BatchMode::Write), Result::Success);
    Key key = Key::Null;
    ASSERT_EQ(hive.createKey(Key::CurrentUser, "FasTest", reg::kAllAccess, &key, nullptr), Result::Success);
    Key above = Key::Null;
    for (std::size_t depth = 2; depth <= reg::kMaxKeyDepth; ++depth) {
        hive.closeKey(above);
        above = key;
        ASSERT_EQ(hive.createKey(above, "Level", reg::kAllAccess, &key, nullptr), Result::Success) << depth;
    }
    Key deeper = Key::Null;
    EXPECT_EQ(hive.createKey(key, "Deeper", reg::kAllAccess, &deeper, nullptr), Result::InvalidParameter);
    EXPECT_EQ(hive.createKey(above, "Beside\\Deeper", reg::kAllAccess, &deeper, nullptr), Result::InvalidParameter);
    EXPECT_EQ(hive.openKey(above, "Beside", reg::kRead, &deeper), Result::FileNotFound);
    EXPECT_EQ(hive.createKey(above, "Level", reg::kAllAccess, &deeper, nullptr), Result::Success);
    hive.closeKey(deeper);
    hive.closeKey(above);
    hive.closeKey(key);
    ASSERT_EQ(hive.endBatch(), Result::Success);

    ASSERT_EQ(runSql(path, "DELETE FROM keys WHERE parent <> 1 AND id <> 1; " + chainBeneathFasTest(600)), "");
    {
        TRegistry registry(hive);
        ASSERT_TRUE(registry.DeleteKey("FasTest"));
        EXPECT_FALSE(registry.KeyExists("FasTest"));
        registry.Commit();
    }
    EXPECT_EQ(hive.openHandleCount(), 0u);
    EXPECT_EQ(firstColumn(path, "SELECT count(*) FROM keys"), "1");
}

// Another program that reads for longer than the wait keeps a writer's commit
// out. The pass is told, and the store keeps none of it.
TEST(SqliteHive, ACommitKeptOutByAnotherProgramsReadRaisesAndKeepsNothing)
{
    TempDir dir;
    const std::string path = dir.file("registry.db");
    reg::SqliteHive hive(path);
    {
        TRegistry registry(hive);
        ASSERT_TRUE(registry.OpenKey("FasTest", true));
        registry.WriteInteger("Gen", 1);
        registry.Commit();
    }
    const std::string before = readFile(path);
    {
        ReadLock reader(path);
        ASSERT_TRUE(reader.held());
        TRegistry registry(hive);
        ASSERT_TRUE(registry.OpenKey("FasTest\\New", true));
        registry.WriteInteger("Gen", 2);
        std::string message = "no exception";
        try {
            registry.Commit();
        } catch (const ERegistryException& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "Failed to save the changes to the registry: the registry is in use by another program");
    }
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(listIntegerTree(hive, Key::CurrentUser, "FasTest"), "[FasTest]\nGen = 1\n");
}

// A call made outside a batch commits on its own, and another program's long
// read keeps that commit out as it does a batch's (the hive keeps the
// rollback journal, in which a commit waits for readers). The call then
// fails and is rolled back: the store keeps none of it, the hive lets go of
// the write lock at once, so that another program may write while the read
// goes on, and its next calls work.
TEST(SqliteHive, ACallWhoseCommitIsKeptOutFailsAndLeavesNeitherItsChangeNorTheLock)
{
    TempDir dir;
    const std::string path = dir.file("registry.db");
    reg::SqliteHive hive(path);
    {
        TRegistry registry(hive);
        ASSERT_TRUE(registry.OpenKey("FasTest\\Old", true));
        ASSERT_TRUE(registry.OpenKey("\\FasTest", false));
        registry.WriteInteger("Gen", 1);
    }
    const std::string before = listIntegerTree(hive, Key::CurrentUser, "FasTest");
    Key base = Key::Null;
    ASSERT_EQ(hive.openKey(Key::CurrentUser, "FasTest", reg::kAllAccess, &base), Result::Success);
    const std::uint32_t two = 2;
    Key made = Key::Null;
    const struct {
        const char* what;
        std::function<Result()> call;
    } calls[] = {
        {"setValue", [&] { return hive.setValue(base, "Gen", reg::Type::DWord, &two, sizeof two); }},
        {"deleteValue", [&] { return hive.deleteValue(base, "Gen"); }},
        {"createKey", [&] { return hive.createKey(base, "New", reg::kAllAccess, &made, nullptr); }},
        {"deleteKey", [&] { return hive.deleteKey(base, "Old"); }},
    };
    reg::SqliteHive other(path);
    for (const auto& c : calls) {
        {
            ReadLock reader(path);
            ASSERT_TRUE(reader.held());
            hive.limitWaits(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
            EXPECT_EQ(c.call(), Result::Busy) << c.what;
            hive.limitWaits(std::nullopt);
            EXPECT_EQ(runSql(path, "BEGIN IMMEDIATE; ROLLBACK;"), "") << c.what;
        }
        EXPECT_EQ(listIntegerTree(other, Key::CurrentUser, "FasTest"), before) << c.what;
        EXPECT_EQ(listIntegerTree(hive, Key::CurrentUser, "FasTest"), before) << c.what;
        EXPECT_EQ(hive.openHandleCount(), 1u) << c.what;
    }
    for (const auto& c : calls)
        EXPECT_EQ(c.call(), Result::Success) << c.what;
    EXPECT_EQ(listIntegerTree(other, Key::CurrentUser, "FasTest"), "[FasTest]\n[FasTest\\New]\n");
    EXPECT_EQ(hive.closeKey(made), Result::Success);
    EXPECT_EQ(hive.closeKey(base), Result::Success);
}

// An enumeration goes on from the name it gave last only while the store is
// as it was: another program may commit between two steps, or this
// program's own batch may be rolled back. The next index still counts in the
// store as it is then.
TEST(SqliteHive, AnEnumerationCountsInTheStoreAsItIsWhenOthersChangeIt)
{
    TempDir dir;
    const std::string path = dir.file("registry.db");
    reg::SqliteHive hive(path);
    struct Case {
        const char* what;
        bool inABatch;                 // that adds "a" first
        std::function<void()> change;  // after index 0 was given
        const char* first;             // index 0 before the change
        const char* second;            // index 1 after it
    };
    const Case cases[] = {
        {"another program adds a key before the first", false,
         [&] {
             ASSERT_EQ(runSql(path, "INSERT INTO keys(parent, name, fold, written) "
                                    "SELECT id, 'a', 'a', 0 FROM keys WHERE name = 'FasTest'"),
                       "");
         },
         "b", "b"},
        {"this program's batch that added it is rolled back", true,
         [&] {
             ReadLock reader(path);
             ASSERT_TRUE(reader.held());
             EXPECT_EQ(hive.endBatch(), Result::Busy);
         },
         "a", "c"},
        {"this program's batch that added it is abandoned", true,
         [&] { EXPECT_EQ(hive.abandonBatch(), Result::Success); }, "a", "c"},
    };
    for (const Case& c : cases) {
        {
            TRegistry registry(hive);
            registry.DeleteKey("FasTest");
            registry.CreateKey("FasTest\\b");
            registry.CreateKey("FasTest\\c");
            registry.Commit();
        }
        Key key = Key::Null;
        ASSERT_EQ(hive.openKey(Key::CurrentUser, "FasTest", reg::kRead, &key), Result::Success);
        if (c.inABatch) {
            ASSERT_EQ(hive.beginBatch(reg::BatchMode::Write), Result::Success);
            Key made = Key::Null;
            ASSERT_EQ(hive.createKey(key, "a", reg::kAllAccess, &made, nullptr), Result::Success);
            hive.closeKey(made);
        }
        char name[8];
        std::uint32_t length = sizeof name;
        ASSERT_EQ(hive.enumKey(key, 0, name, &length), Result::Success) << c.what;
        EXPECT_EQ(std::string(name, length), c.first) << c.what;
        c.change();
        length = sizeof name;
        ASSERT_EQ(hive.enumKey(key, 1, name, &length), Result::Success) << c.what;
        EXPECT_EQ(std::string(name, length), c.second) << c.what;
        hive.closeKey(key);
    }
}

TEST(SqliteHive, AWritingAccessorsChangesReachOtherProcessesWhenItIsFreed)
{
    TempDir dir;
    const std::string path = dir.file("registry.db");
    reg::SqliteHive hive(path);
    {
        TRegistry registry(hive);
        registry.OpenKey("FasTest", true);
        registry.WriteInteger("Gen", 1);
    }
    ChildProcess writer(peer(path, "hold"));
    ASSERT_EQ(writer.readLine(), "ready");
    {
        TRegistry reader(hive, reg::kRead);
        ASSERT_TRUE(reader.OpenKeyReadOnly("FasTest"));
        EXPECT_EQ(reader.ReadInteger("Gen"), 1);
    }
    writer.writeLine("go");
    EXPECT_EQ(writer.wait(), 0);
    TRegistry reader(hive, reg::kRead);
    ASSERT_TRUE(reader.OpenKeyReadOnly("FasTest"));
    EXPECT_EQ(reader.ReadInteger("Gen"), 2);
}

TEST(SqliteHive, ProcessesWritingAndReadingAtOnceSeeOnlyWholePasses)
{
    TempDir dir;
    const std::string path = dir.file("registry.db");
    ASSERT_EQ(openRoot(*std::make_unique<reg::SqliteHive>(path)), Result::Success);
    std::vector<std::unique_ptr<ChildProcess>> peers;
    for (const char* mode : {"rewrite", "verify", "rewrite", "verify"})
        peers.push_back(std::make_unique<ChildProcess>(peer(path, mode, 150)));
    for (auto& p : peers) {
        const std::string output = p->readAll();
        EXPECT_EQ(p->wait(), 0) << output;
        EXPECT_NE(output.find("errors 0 inconsistent 0"), std::string::npos) << output;
    }
    EXPECT_EQ(integrityOf(path), "ok");
}

TEST(SqliteHive, AWriterKilledAtAnyMomentLeavesASoundHive)
{
    TempDir dir;
    const std::string path = dir.file("registry.db");
    std::mt19937 random(42);
    for (int run = 0; run < 12; ++run) {
        {
            ChildProcess writer(peer(path, "forever"));
            std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
            writer.kill(SIGKILL);
            EXPECT_EQ(writer.wait(), 128 + SIGKILL);
        }
        ChildProcess check(peer(path, "verify", 1));
        const std::string output = check.readAll();
        EXPECT_EQ(check.wait(), 0) << "run " << run << ": " << output;
        EXPECT_EQ(integrityOf(path), "ok") << "run " << run;
    }
}

}  // namespace
