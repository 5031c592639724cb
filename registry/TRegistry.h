#pragma once

#include "registry/ERegistryException.h"
#include "registry/RegistryService.h"

#include <chrono>
#include <cstdint>
#include <string>

// The accessor through which one pass reaches the registry: a root and at most
// one current key. Paths are backslash-separated key names, resolved against
// the current key when there is one and against the root otherwise; a path
// that begins with a backslash is always resolved against the root.
//
// An accessor sees one state of the store until it commits, its own writes
// included, and what it writes reaches other processes together when it
// commits (where the service can promise it; the system registry cannot). An
// accessor made with rights to change the store holds the store's write lock
// until then, so make it for one pass and commit at the pass's end.
class TRegistry {
public:
    // An accessor on the current user's registry. `access` is the rights its
    // keys are opened with; read-only accessors never block one another.
    explicit TRegistry(reg::Access access = reg::kAllAccess);
    TRegistry(reg::Service& service, reg::Access access = reg::kAllAccess);
    // The same, with every wait for another process's lock, over the
    // accessor's whole life, bounded by `waitLimit` in all: past it a call
    // fails as the store being busy, rather than holding up a window.
    TRegistry(reg::Access access, std::chrono::milliseconds waitLimit);
    // Ends a batch that Commit did not end. A pass that raised before its
    // end so keeps what it wrote, as it would on a store that keeps each
    // write at once; a failure here goes unreported, which is why a pass
    // that writes ends with Commit.
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    reg::Key RootKey() const { return root_; }
    // Later paths resolve against root. A root other than the present one
    // closes the current key; the same root does nothing.
    void SetRootKey(reg::Key root);

    // The current key, Key::Null when none is open.
    reg::Key CurrentKey() const { return current_; }
    // The current key's path from the root, without a leading backslash.
    const std::string& CurrentPath() const { return currentPath_; }

    // True when the key can be opened for reading. Never raises; the current
    // key is unchanged.
    bool KeyExists(const std::string& key);

    // Deletes the key and everything beneath it, deepest first. False when it
    // is missing or cannot be deleted; never raises; the current key is
    // unchanged.
    bool DeleteKey(const std::string& key);

    // Makes the key and any missing keys on its path, or finds it, and lets it
    // go again. Raises "Failed to create key <key>" on failure; the current
    // key is unchanged.
    bool CreateKey(const std::string& key);

    // Opens the key (making it when canCreate is set and the path is not
    // empty) and makes it the current key. False on failure, with the current
    // key left as it was.
    bool OpenKey(const std::string& key, bool canCreate);

    // Opens the key for reading only and makes it the current key. False on
    // failure, with the current key left as it was.
    bool OpenKeyReadOnly(const std::string& key);

    // Sets a double-word value in the current key. Raises
    // "Failed to set data for '<name>'" on failure.
    void WriteInteger(const std::string& name, std::int32_t value);

    // Reads a double-word value from the current key. Raises
    // "Failed to get data for '<name>'" when it is missing, longer than four
    // bytes, or no key is current, and "Invalid data type for '<name>'" when
    // it is not a double word. A double word stored with fewer than four bytes
    // reads as those bytes with zeros above them.
    std::int32_t ReadInteger(const std::string& name);

    // Closes the current key; afterwards there is none.
    void CloseKey();

    // Saves what the accessor wrote: it is in the store, and visible to other
    // processes, all of it, when this returns. Raises "Failed to save the
    // changes to the registry: <reason>" when the store could not keep them;
    // none of them is kept then. Afterwards each call stands on its own.
    // An accessor that could begin no batch (another process held the store
    // too long) has nothing left to save: each of its calls was kept, or
    // refused, as it was made.
    void Commit();

private:
    struct Target {
        reg::Key base;
        std::string subKey;
        std::string fullPath;
    };
    Target resolve(const std::string& path) const;
    void changeKey(reg::Key key, std::string path);
    bool deleteTree(reg::Key base, const std::string& subKey);

    reg::Service& service_;
    reg::Access access_;
    reg::Key root_ = reg::Key::CurrentUser;
    reg::Key current_ = reg::Key::Null;
    std::string currentPath_;
    bool batched_ = false;
    bool waitsLimited_ = false;
};
