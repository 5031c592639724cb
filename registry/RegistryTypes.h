#pragma once

// Vocabulary of the per-user registry: result codes, value types, access
// rights and key handles. The numeric values are the platform's own, so that
// the Win32 service can pass them through unchanged and a transcript taken on
// either store reads the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace reg {

// Result of every registry service call.
enum class Result : std::int32_t {
    Success = 0,             // the call did what it was asked
    FileNotFound = 2,        // no such key or value
    AccessDenied = 5,        // the handle lacks the right, or the key cannot be deleted
    InvalidHandle = 6,       // the handle is not open
    NotEnoughMemory = 8,     // an allocation failed
    NotSupported = 50,       // the store cannot do what was asked of it (take back a batch)
    InvalidParameter = 87,   // an argument is malformed (a name too long, a missing pointer)
    BadPathname = 161,       // the path is not a relative key path
    Busy = 170,              // another process holds the store's lock beyond the wait limit
    MoreData = 234,          // the buffer is too small; the size needed was returned
    NoMoreItems = 259,       // an enumeration index past the last item
    NoAccess = 998,          // the data cannot be read: no buffer for a size that is not zero
    BadDatabase = 1009,      // the hive file is not a usable hive
    CantOpen = 1011,         // the hive file cannot be opened or created
    CantRead = 1012,         // the hive could not be read
    CantWrite = 1013,        // the hive could not be written
    KeyDeleted = 1018,       // the key behind the handle has been deleted
    // The store's own code (bit 29 marks codes an application defines): the
    // hive's folder belongs to another user or others can write to it, so
    // what is in it cannot be trusted and nothing is written there.
    UnsafeFolder = 0x20000001,
};

// Short description of a result, for messages of tools and tests.
std::string describe(Result result);

// Value types, as the platform numbers them.
enum class Type : std::uint32_t {
    None = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    DWord = 4,
    DWordBigEndian = 5,
    Link = 6,
    MultiString = 7,
    ResourceList = 8,
    FullResourceDescriptor = 9,
    ResourceRequirementsList = 10,
    QWord = 11,
};

// The bytes of a double or quad word as a value holds them: least
// significant first, whatever the processor's order, as the platform keeps
// them. `count` bytes of `value`, at most eight.
inline std::string littleEndianBytes(std::uint64_t value, std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// The number that at most eight such bytes hold; missing high bytes are zeros.
inline std::uint64_t fromLittleEndian(std::string_view bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// Access rights a key handle is opened with.
using Access = std::uint32_t;
inline constexpr Access kQueryValue = 0x0001;
inline constexpr Access kSetValue = 0x0002;
inline constexpr Access kCreateSubKey = 0x0004;
inline constexpr Access kEnumerateSubKeys = 0x0008;
inline constexpr Access kNotify = 0x0010;
inline constexpr Access kCreateLink = 0x0020;
inline constexpr Access kDelete = 0x00010000;
inline constexpr Access kReadControl = 0x00020000;
inline constexpr Access kRead = kReadControl | kQueryValue | kEnumerateSubKeys | kNotify;
inline constexpr Access kWrite = kReadControl | kSetValue | kCreateSubKey;
inline constexpr Access kExecute = kRead;
inline constexpr Access kAllAccess = 0x000F003F;

// Rights an open call may ask for that name no key right of their own: the
// platform gives a handle the key rights each stands for (read, write,
// execute or all of them), and for "the most allowed" every right the caller
// may have, which in the user's own hive is all of them.
inline constexpr Access kMaximumAllowed = 0x02000000;
inline constexpr Access kGenericAll = 0x10000000;
inline constexpr Access kGenericExecute = 0x20000000;
inline constexpr Access kGenericWrite = 0x40000000;
inline constexpr Access kGenericRead = 0x80000000;

// Rights that let a holder change the store; an accessor opened with any of
// them takes the store's write lock for its whole life.
inline constexpr Access kModifyingRights =
    kSetValue | kCreateSubKey | kCreateLink | kDelete | kMaximumAllowed | kGenericAll | kGenericWrite;

// An open key. The values are opaque except for the predefined root.
enum class Key : std::uintptr_t {
    Null = 0,
    CurrentUser = 0x80000001,
};

// Whether a create call made the key or found it.
enum class Disposition : std::uint32_t {
    CreatedNewKey = 1,
    OpenedExistingKey = 2,
};

// What a key-info query reports. Name lengths are in characters (UTF-16 code
// units, as utf16Length counts them, and as the platform reports them),
// without a terminator; a buffer for a narrow name needs up to
// kMaxNarrowBytesPerCharacter bytes for each. maxValueLen is the largest
// value's data size in bytes.
struct KeyInfo {
    std::uint32_t subKeys = 0;
    std::uint32_t maxSubKeyLen = 0;
    std::uint32_t values = 0;
    std::uint32_t maxValueNameLen = 0;
    std::uint32_t maxValueLen = 0;
    std::uint64_t lastWriteTime = 0;  // 100-ns intervals since 1601-01-01 UTC
};

// Whether a batch of calls only reads the store or may change it.
enum class BatchMode { Read, Write };

// The platform's limits on names, in characters: UTF-16 code units, as
// utf16Length counts them. A narrow name in UTF-8 may spend up to three
// bytes on each, which is what a buffer for any name must hold.
inline constexpr std::size_t kMaxKeyNameLength = 255;
// A sub-key path, counted the same way.
inline constexpr std::size_t kMaxKeyPathLength = 260;
inline constexpr std::size_t kMaxValueNameLength = 16383;
inline constexpr std::size_t kMaxNarrowBytesPerCharacter = 3;
inline constexpr std::size_t kMaxKeyNameBytes = kMaxKeyNameLength * kMaxNarrowBytesPerCharacter;
inline constexpr std::size_t kMaxValueNameBytes = kMaxValueNameLength * kMaxNarrowBytesPerCharacter;

// The longest key name a walk takes from a store. The platform documents
// kMaxKeyNameLength, but a store may hold longer names (Wine takes a
// 256-character one), and a walk must not leave them out; it takes any name
// up to the length of a value name.
inline constexpr std::size_t kMaxStoredKeyNameLength = kMaxValueNameLength;

// How many levels deep the platform lets a key tree go below its root: no
// key is made deeper. Another program may still have written a deeper tree
// into a store.
inline constexpr std::size_t kMaxKeyDepth = 512;

// How many levels a walk follows before it takes the store to be leading it
// round in a ring. It is far beyond kMaxKeyDepth, so that a tree another
// program made too deep can still be deleted, and near enough that a walk
// led round gives up within moments. A walk this deep keeps its levels in
// its own list, never on the call stack.
inline constexpr std::size_t kMaxWalkDepth = 65536;

// Whether a name an enumeration gave can be opened as one key beneath its
// parent. No sound store gives any other; an empty name would open the
// parent again.
inline bool isWalkableKeyName(std::string_view name)
{
    return !name.empty() && name.size() <= kMaxStoredKeyNameLength && name.find('\0') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos;
}

}  // namespace reg
