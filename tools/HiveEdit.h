#pragma once

// Changes that the registry tool makes to a store as one: a command, or a
// whole imported file, changes everything it was asked to or nothing.

#include "tools/KeyReading.h"
#include "registry/BatchScope.h"
#include "registry/RegistryService.h"

#include <string>

namespace regtool {

// What the store would refuse in a key path from the root, or in a value
// name, said so that a person can see what to change; empty when there is
// nothing. Checking every path and name of a command before the first change
// keeps the store from refusing one halfway.
std::string keyPathProblem(const std::string& path);
std::string valueNameProblem(const std::string& name);

// One batch of changes to a service. Other programs see all of them, at
// commit, or none: an edit that is not committed abandons its batch, which
// takes back every change it made. A store that cannot take changes back is
// not changed at all, so that no failure can leave half an edit behind.
// Paths are from HKEY_CURRENT_USER; every call raises EditError.
class HiveEdit {
public:
    // Begins the batch, taking the store's write lock; raises when the store
    // cannot begin one or cannot abandon one.
    explicit HiveEdit(reg::Service& service);
    // Takes back what was not committed.
    ~HiveEdit();
    HiveEdit(const HiveEdit&) = delete;
    HiveEdit& operator=(const HiveEdit&) = delete;

    // Makes the key the one that later value calls change. With create, the
    // key and any missing key on its path are made; without, FileNotFound
    // is raised for a missing key.
    void useKey(const std::string& path, bool create);
    // The key useKey made current, for reading it.
    reg::Key currentKey() const { return current_; }
    void setValue(const std::string& name, reg::Type type, const std::string& data);
    // False when there was no such value.
    bool deleteValue(const std::string& name);
    // Deletes the key with everything beneath it; false when it is missing.
    bool deleteTree(const std::string& path);

    // Ends the batch: the changes are kept, all of them, or, when this
    // raises, none.
    void commit();

private:
    reg::Key open(const std::string& path, reg::Access access);
    void closeCurrent();

    reg::Service& service_;
    reg::BatchScope batch_;
    reg::Key current_ = reg::Key::Null;
    std::string currentPath_;
};

}  // namespace regtool
