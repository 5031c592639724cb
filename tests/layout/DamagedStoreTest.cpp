// The window over a store it cannot use: a hive file replaced by random
// bytes, cut short, emptied, a folder in its place, unreadable, read-only, or
// holding a key tree no walk can follow. The window still opens, the error
// box says what failed in the store's own words, resizing carries on, and the
// damaged file is left as it was. Damaged keys that no walk from the root can
// reach do not keep the window from its records.

#include "tests/support/OtherConnection.h"
#include "tests/support/ToolkitTestSupport.h"
#include "toolkit/TApplication.h"
#include "registry/SqliteHive.h"
#include "app/TForm1.h"
#include "registry/TRegistry.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnprivilegedSpan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A hive with the tree a start writes.
std::string validHive(const std::string& path)
{
    reg::setUserRegistry(std::make_unique<reg::SqliteHive>(path));
    {
        TForm1 form(nullptr);
        form.AfterConstruction();
    }
    reg::setUserRegistry(nullptr);
    return readFile(path);
}

TEST(DamagedStore, TheWindowOpensAndSaysTheStoreFailedAndTheFileIsLeftAlone)
{
    TempDir dir;
    // Traversable by the ordinary user the permission cases run as, and the
    // hive's folder that user's own.
    ::chmod(dir.path().c_str(), 0755);
    const std::string folder = dir.file("state");
    ::mkdir(folder.c_str(), 0700);
    if (::geteuid() == 0) {
        [[maybe_unused]] const int owned = ::chown(folder.c_str(), 65534, 65534);
    }
    const std::string path = folder + "/registry.db";
    const std::string good = validHive(dir.file("good.db"));
    std::mt19937 random(11);
    std::string noise(20000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());

    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* message;         // none when the store works
        bool resizesFromOldRecords;  // a read-only hive still has its records
        bool fileKept = true;        // else only its unreachable rows are
    };
    constexpr const char* kCannotCreate = "Failed to create key FormAutoSize.";
    std::vector<Case> cases = {
        {"random bytes", [&] { writeFile(path, noise); }, kCannotCreate, false},
        {"cut short", [&] { writeFile(path, good.substr(0, 1000)); }, kCannotCreate, false},
        {"empty", [&] { writeFile(path, ""); }, kCannotCreate, false},
        {"a folder in its place", [&] { ::mkdir(path.c_str(), 0755); }, kCannotCreate, false},
        {"unreadable", [&] { writeFile(path, good); ::chmod(path.c_str(), 0000); }, kCannotCreate, false},
        // The old tree is there to be opened; the first write is refused.
        {"read-only", [&] { writeFile(path, good); ::chmod(path.c_str(), 0444); }, "Failed to set data for 'Top'",
         true},
        // Another user could replace the hive in a folder anyone may write to.
        {"a folder others can write to", [&] { writeFile(path, good); ::chmod(folder.c_str(), 0777); }, kCannotCreate,
         false},
    };
    // A file SQLite finds sound, whose key tree every start once walked for
    // ever. A root beneath a key makes the store one the program cannot use;
    // a start that meets a damaged key is refused, yet the records beside it
    // still scale the window; keys no walk reaches are never met.
    for (const TreeDamage& damage : treeDamages()) {
        const auto damageFile = [&, sql = std::string(damage.sql)] {
            writeFile(path, good);
            ASSERT_EQ(runSql(path, sql), "");
            // The ordinary user's own, as a hive the program made is.
            if (::geteuid() == 0) {
                [[maybe_unused]] const int owned = ::chown(path.c_str(), 65534, 65534);
            }
        };
        switch (damage.reach) {
        case DamageReach::Everywhere: cases.push_back({damage.what, damageFile, kCannotCreate, false}); break;
        case DamageReach::WhereMet: cases.push_back({damage.what, damageFile, kCannotCreate, true}); break;
        case DamageReach::Unreachable: cases.push_back({damage.what, damageFile, nullptr, true, false}); break;
        }
    }
    for (const Case& c : cases) {
        ::chmod(folder.c_str(), 0700);
        std::filesystem::remove_all(path);
        c.damage();
        // What the damage left, read even where it made the file unreadable
        // to the ordinary user the suite may run as.
        std::string before = "folder";
        if (!std::filesystem::is_directory(path)) {
            struct stat st {};
            ::stat(path.c_str(), &st);
            ::chmod(path.c_str(), 0600);
            before = readFile(path);
            ::chmod(path.c_str(), st.st_mode & 07777);
        }
        const std::string unreached = c.fileKept ? "" : unreachableKeyRows(path);
        errorBoxes().clear();
        {
            UnprivilegedSpan unprivileged;
            reg::setUserRegistry(std::make_unique<reg::SqliteHive>(path));
            TForm1 form(nullptr);
            form.AfterConstruction();
            EXPECT_TRUE(form.Created()) << c.what;
            EXPECT_EQ(errorBoxes(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
                << c.what;
            errorBoxes().clear();
            form.SetBounds(form.Left(), form.Top(), 1600, 1200);
            form.WindowResized();
            Application->ProcessMessages();
            EXPECT_TRUE(errorBoxes().empty()) << c.what;
            // Button1's old record says Top 64: a readable hive still scales it.
            EXPECT_EQ(form.Button1->Top(), c.resizesFromOldRecords ? 128 : 64) << c.what;
            reg::setUserRegistry(nullptr);
        }
        ::chmod(path.c_str(), 0600);
        if (c.fileKept) {
            EXPECT_EQ(std::filesystem::is_directory(path) ? "folder" : readFile(path), before) << c.what;
        } else {
            EXPECT_NE(unreached, "") << c.what;
            EXPECT_EQ(unreachableKeyRows(path), unreached) << c.what;
        }
    }
}

}  // namespace
