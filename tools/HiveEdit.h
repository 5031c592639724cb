#pragma once

// Changes that the registry tool makes to a store as one: a command, or a
// whole imported file, changes everything it was asked to or nothing.

#include "tools/KeyReading.h"
#include "tools/RegFile.h"
#include "registry/BatchScope.h"
#include "registry/RegistryService.h"

#include <optional>
#include <string>
#include <vector>

namespace regtool {

// What the store would refuse in a key path from the root, or in a value
// name, said so that a person can see what to change; empty when there is
// nothing. Checking every path and name of a command before the first change
// keeps the store from refusing one halfway.
std::string keyPathProblem(const std::string& path);
std::string valueNameProblem(const std::string& name);

// One batch of changes to a service. Other programs see all of them, at
// commit, or none. The service's batch cannot be abandoned once begun, so
// each change first notes how to undo itself; after a failure, rollback()
// undoes them all, last first, and the batch then commits no change.
// Paths are from HKEY_CURRENT_USER; every call raises EditError.
class HiveEdit {
public:
    // Begins the batch, taking the store's write lock.
    explicit HiveEdit(reg::Service& service);
    // Undoes what was neither committed nor rolled back, and ends the batch.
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
    // Undoes every change made so far. Returns why some could not be undone,
    // or an empty text when the store is as the edit found it.
    std::string rollback();

private:
    // A key with everything beneath it, each key after its parent and before
    // its next sibling, so that however deep it goes, nothing that walks or
    // frees it needs a level of the call stack for each of its levels.
    struct Tree {
        struct Node {
            std::string name;  // as stored
            std::vector<RegValue> values;
            std::size_t depth;  // levels below the tree's top
        };
        std::vector<Node> nodes;
    };
    struct Undo {
        enum class Kind { RemoveKey, RestoreValue, RestoreTree } kind;
        std::string path;  // RemoveKey: the key; RestoreValue: the value's key; RestoreTree: the parent
        std::string name;
        std::optional<RegValue> previous;
        Tree tree;
    };

    reg::Key open(const std::string& path, reg::Access access);
    Tree snapshot(reg::Key key, std::string name);
    void removeTree(reg::Key parent, const Tree& tree);
    void restoreTree(reg::Key parent, const Tree& tree);
    void closeCurrent();
    void undo(const Undo& step);

    reg::Service& service_;
    reg::BatchScope batch_;
    std::vector<Undo> journal_;
    reg::Key current_ = reg::Key::Null;
    std::string currentPath_;
    bool currentIsNew_ = false;
    // Whether the store took any change of this edit: until it has, the
    // store is as the edit found it, whatever the journal notes.
    bool changed_ = false;
};

}  // namespace regtool
