/*
 * Gives the shared suites a SQLite hive in a fresh temporary folder, declared after the folder so
 * the hive is made after it and destroyed before it.
 */
#include "tests/registry/ServiceBackend.h"
#include "registry/SqliteHive.h"
#include "tests/support/TempDir.h"

namespace {

class SqliteBackend final : public ServiceBackend {
public:
    reg::Service& service() override { return hive_; }

private:
    TempDir dir_;
    reg::SqliteHive hive_{dir_.file("registry.db")};
};

}  // namespace

std::unique_ptr<ServiceBackend> makeServiceBackend() { return std::make_unique<SqliteBackend>(); }
