#include "tests/support/HiveForTest.h"

HiveForTest::HiveForTest() : path_(dir_.file("registry.db"))
{
    reg::setUserRegistry(std::make_unique<reg::SqliteHive>(path_));
}

HiveForTest::~HiveForTest() { reg::setUserRegistry(nullptr); }

void HiveForTest::replaceWith(std::unique_ptr<reg::Service> service) { reg::setUserRegistry(std::move(service)); }
