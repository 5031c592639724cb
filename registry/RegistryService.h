#pragma once

// The per-user registry as one interface, shaped after the platform's registry
// calls. Two implementations stand behind it: the SQLite hive on Linux and the
// Win32 service that forwards to the system's registry on Windows.
//
// Names of keys and values are compared without regard to letter case, as the
// platform's registry folds it: every letter of the Basic Multilingual Plane
// that pairs with its lower case both ways (so "É" and "é" are one name, but
// the Kelvin sign and "k" are two), one UTF-16 code unit at a time. A name
// keeps the case it was created with. A key name cannot contain a
// backslash: in a sub-key path the backslash separates names. Every name ends
// at its first NUL character, as it does for the platform's narrow calls.
// Names and text are UTF-8; a byte that begins no well-formed sequence is
// kept as that byte and counts as one character, and a name or a text comes
// back byte for byte as it was written.

#include "registry/RegistryTypes.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace reg {

class Service {
public:
    virtual ~Service() = default;

    // Opens subKey beneath parent, creating it and every missing key on the
    // way, with the given access. On Success *result is a new open handle and
    // *disposition (when not null) says whether the last key was made or found.
    // An empty subKey opens parent again. BadPathname when subKey begins with a
    // backslash; MoreData for a path longer than 260 characters;
    // InvalidParameter for a name longer than 255 characters (both counted
    // as utf16Length counts); InvalidParameter too for a key that would lie
    // more than kMaxKeyDepth levels below the root; KeyDeleted
    // when parent's key is gone. The handle's access mask does not limit what
    // it may make: the platform checks the key's security instead. The
    // generic rights (kGenericRead, ...) give the key rights they stand for,
    // and kMaximumAllowed every right the user has (all, in their own hive).
    virtual Result createKey(Key parent, std::string_view subKey, Access access, Key* result,
                             Disposition* disposition) = 0;

    // Opens an existing key. FileNotFound when any key on the path is missing;
    // otherwise as createKey, at any depth. An empty subKey at the predefined
    // root gives the root itself, whatever the access asked for.
    virtual Result openKey(Key parent, std::string_view subKey, Access access, Key* result) = 0;

    // Closes a handle from createKey or openKey. Closing the predefined root
    // does nothing; InvalidHandle for a handle that is not open.
    virtual Result closeKey(Key key) = 0;

    // Deletes subKey beneath parent with its values; an empty subKey deletes
    // parent's own key. AccessDenied when the key has subkeys or is the root;
    // FileNotFound when it is missing. Handles to a deleted key answer
    // KeyDeleted from then on.
    virtual Result deleteKey(Key parent, std::string_view subKey) = 0;

    // Sets a value (an empty name is the key's default value) to exactly the
    // size bytes at data, whatever the type. AccessDenied without kSetValue.
    virtual Result setValue(Key key, std::string_view name, Type type, const void* data,
                            std::uint32_t size) = 0;

    // Reads a value. *type (when not null) gets its type. With data null and
    // size not null, *size gets the data's size. With data not null, *size is
    // the buffer's size on entry: the data are copied and *size set to their
    // size, or MoreData is returned with *size set to the size needed.
    // FileNotFound when the value is missing; AccessDenied without kQueryValue.
    virtual Result queryValue(Key key, std::string_view name, Type* type, void* data,
                              std::uint32_t* size) = 0;

    // Deletes a value. FileNotFound when it is missing; AccessDenied without
    // kSetValue.
    virtual Result deleteValue(Key key, std::string_view name) = 0;

    // Name of the index-th subkey in the store's order. *nameLen is the
    // buffer's size in bytes on entry and the name's length without its NUL on
    // Success; MoreData when the name and its NUL do not fit; NoMoreItems past
    // the last subkey. AccessDenied without kEnumerateSubKeys.
    virtual Result enumKey(Key key, std::uint32_t index, char* name, std::uint32_t* nameLen) = 0;

    // Name, type and data of the index-th value, with the buffer rules of
    // enumKey for the name and of queryValue for the data. When either does
    // not fit, MoreData with the type and the data's size set and *nameLen
    // unchanged.
    virtual Result enumValue(Key key, std::uint32_t index, char* name, std::uint32_t* nameLen,
                             Type* type, void* data, std::uint32_t* dataSize) = 0;

    // Counts and largest sizes of a key's subkeys and values.
    // AccessDenied without kQueryValue.
    virtual Result queryInfoKey(Key key, KeyInfo* info) = 0;

    // Groups the calls up to the matching endBatch or abandonBatch: they see
    // one state of the store, and what they change becomes visible to other
    // processes together, at endBatch. Batches nest as SQLite's savepoints do:
    // only the outermost counts for the store's lock and its commit, and one
    // inside it ends into it. Call endBatch or abandonBatch only after a
    // beginBatch that succeeded. A store that cannot give the promise (the
    // system registry) answers Success and groups nothing.
    virtual Result beginBatch(BatchMode mode);
    // Ends a batch. A failure here means the batch's changes were discarded,
    // and open handles reach their keys as after abandonBatch; a writing batch
    // in which a call met a damaged store is discarded so, with BadDatabase.
    virtual Result endBatch();
    // Ends a batch and takes back what its calls changed. On Success the next
    // call sees the store as it was at the matching beginBatch; inside another
    // batch only this one's calls are taken back, and the outer batch goes on
    // and may still commit. Open handles stay open and reach their keys as the
    // store now has them: one on a key the batch made answers KeyDeleted, one
    // on a key it deleted reaches that key again. NotSupported from a store
    // whose every call is final (the system registry): the batch ends all the
    // same, and its calls stand. Such a store says so for an empty batch too,
    // so a caller that must not leave half its changes behind can ask before
    // its first change. Any other failure is the store's own, met while it took
    // the calls back.
    virtual Result abandonBatch();

    // Until `until`, no call waits past it for a lock another process holds:
    // it answers Busy instead. nullopt goes back to each call's own limit. A
    // pass that must not hold up a window sets this for its whole span, so
    // that its many calls share one bound. A store that never waits ignores it.
    virtual void limitWaits(std::optional<std::chrono::steady_clock::time_point> until);
};

// The current user's registry for this process: the SQLite hive under the
// user's state folder, or the system registry on Windows. Opened on first use.
Service& userRegistry();

// Makes service the process's registry from now on and returns the one it
// replaces (null when none was made yet). For tests and tools that work on
// another hive.
std::unique_ptr<Service> setUserRegistry(std::unique_ptr<Service> service);

}  // namespace reg
