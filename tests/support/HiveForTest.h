#pragma once

#include "registry/RegistryService.h"

#include <memory>
#include <string>

#ifndef _WIN32
#include "tests/support/TempDir.h"
#endif

// A fresh store made the process's registry for the object's life: a hive
// in a temporary folder, or on Windows the user's registry with no
// FormAutoSize tree in it, before and after.
class HiveForTest {
public:
    HiveForTest();
    ~HiveForTest();
    HiveForTest(const HiveForTest&) = delete;
    HiveForTest& operator=(const HiveForTest&) = delete;

    reg::Service& service() { return reg::userRegistry(); }
    // Another service over the same store, as another program opens it.
    std::unique_ptr<reg::Service> openAnother() const;
    // Makes another service the process's registry until the object goes.
    void replaceWith(std::unique_ptr<reg::Service> service);

#ifndef _WIN32
    const std::string& path() const { return path_; }

private:
    TempDir dir_;
    std::string path_;
#endif
};
