#pragma once

#include "registry/SqliteHive.h"
#include "tests/support/TempDir.h"

#include <memory>

// A fresh hive in a temporary folder, made the process's registry for the
// object's life.
class HiveForTest {
public:
    HiveForTest();
    ~HiveForTest();
    HiveForTest(const HiveForTest&) = delete;
    HiveForTest& operator=(const HiveForTest&) = delete;

    reg::Service& service() { return reg::userRegistry(); }
    const std::string& path() const { return path_; }

    // Makes another service the process's registry until the object goes.
    void replaceWith(std::unique_ptr<reg::Service> service);

private:
    TempDir dir_;
    std::string path_;
};
