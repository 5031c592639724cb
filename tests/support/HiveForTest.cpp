/*
 * On Windows this runs the tests against the user's real registry, removing the FormAutoSize tree
 * before the registry is installed and again after it is released. Elsewhere it installs a SQLite
 * hive file in a temporary folder for the object's life. openAnother builds a second, separate
 * service over the same store.
 */
#include "tests/support/HiveForTest.h"

#ifdef _WIN32

#include "registry/TRegistry.h"
#include "registry/Win32Registry.h"

namespace {

void removeTree()
{
    reg::Win32Registry registry;
    TRegistry(registry).DeleteKey("FormAutoSize");
}

}  // namespace

HiveForTest::HiveForTest()
{
    removeTree();
    reg::setUserRegistry(std::make_unique<reg::Win32Registry>());
}

HiveForTest::~HiveForTest()
{
    reg::setUserRegistry(nullptr);
    removeTree();
}

std::unique_ptr<reg::Service> HiveForTest::openAnother() const { return std::make_unique<reg::Win32Registry>(); }

#else

#include "registry/SqliteHive.h"

// dir_ is declared before path_, so the folder already exists when the file name is built from it.
HiveForTest::HiveForTest() : path_(dir_.file("registry.db"))
{
    reg::setUserRegistry(std::make_unique<reg::SqliteHive>(path_));
}

HiveForTest::~HiveForTest() { reg::setUserRegistry(nullptr); }

std::unique_ptr<reg::Service> HiveForTest::openAnother() const { return std::make_unique<reg::SqliteHive>(path_); }

#endif

void HiveForTest::replaceWith(std::unique_ptr<reg::Service> service) { reg::setUserRegistry(std::move(service)); }
