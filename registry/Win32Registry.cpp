#include "registry/Win32Registry.h"

#include "registry/NameFold.h"
#include "registry/NameRules.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace reg {

namespace {

// The service's names and text are UTF-8. The narrow calls would read them in
// the system's code page, where "É" and "é" need not be one letter and a name
// of 255 characters may be more than 255, so every call here is a wide one,
// and names and text cross into UTF-16 at this boundary.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "the wide calls take UTF-16 code units");

// The predefined root is a sign-extended constant on 64-bit Windows, so it is
// translated rather than cast.
HKEY toHkey(Key key)
{
    if (key == Key::CurrentUser)
        return HKEY_CURRENT_USER;
    return reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(key));
}

// The system gives the predefined root back for an empty path, and it is
// the service's own constant again.
Key fromHkey(HKEY key)
{
    if (key == HKEY_CURRENT_USER)
        return Key::CurrentUser;
    return static_cast<Key>(reinterpret_cast<std::uintptr_t>(key));
}

Result result(LONG code) { return static_cast<Result>(code); }

// A name for the wide calls; it ends at its first NUL, as for the narrow ones.
std::u16string wideName(std::string_view name) { return toUtf16(untilNul(name)); }

LPCWSTR wide(const std::u16string& text) { return reinterpret_cast<LPCWSTR>(text.c_str()); }

// The types whose data the platform keeps as UTF-16 text, and which its
// narrow calls convert both ways.
bool isText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Room for any name an enumeration gives, with its NUL: the longest value
// name, and so longer than any key name a store may hold.
constexpr DWORD kNameRoom = kMaxValueNameLength + 1;

// The narrow calls' rules for a path, which the wide calls do not have: a
// path of more than 260 characters is "more data", and a name of more than
// 255 an invalid parameter, refused before anything on the path is made.
// The system looks at the handle first, and so does this: a handle it
// refuses is answered for before the name.
Result checkPath(Key parent, std::string_view path)
{
    if (pathTooLong(path))
        return Result::MoreData;
    std::vector<std::string_view> names;
    if (splitPath(path, names) != Result::InvalidParameter)
        return Result::Success;
    HKEY same = nullptr;
    const HKEY key = toHkey(parent);
    if (const LONG code = RegOpenKeyExW(key, L"", 0, 0, &same); code != ERROR_SUCCESS)
        return result(code);
    if (same != key)
        RegCloseKey(same);
    return Result::InvalidParameter;
}

// A value's type and data through a wide call, `read(type, data, size)`, with
// the data as the narrow calls give them: text as UTF-8. The data are read
// only when `wanted`; most values fit the first buffer, and a longer one is
// read again into one of the size the call said.
template <typename Read>
LONG readValue(Read read, bool wanted, DWORD& type, std::string& data)
{
    if (!wanted)
        return read(&type, nullptr, nullptr);
    std::vector<BYTE> bytes(256);
    for (;;) {
        auto size = static_cast<DWORD>(bytes.size());
        const LONG code = read(&type, bytes.data(), &size);
        // Data longer than the buffer are read again into one of the size
        // the call gave, and again should the value have grown meanwhile.
        if (code == ERROR_MORE_DATA && size > bytes.size()) {
            bytes.resize(size);
            continue;
        }
        if (code != ERROR_SUCCESS)
            return code;
        bytes.resize(size);
        break;
    }
    if (isText(type)) {
        // A text of an odd size (another program's) has a last byte that is
        // half a unit; the narrow calls drop it, and so does this.
        std::u16string units(bytes.size() / 2, u'\0');
        if (!units.empty())
            std::memcpy(units.data(), bytes.data(), units.size() * 2);
        data = fromUtf16(units);
    } else {
        data.assign(bytes.begin(), bytes.end());
    }
    return ERROR_SUCCESS;
}

}  // namespace

Result Win32Registry::createKey(Key parent, std::string_view subKey, Access access, Key* out, Disposition* disposition)
{
    if (const Result checked = checkPath(parent, subKey); checked != Result::Success)
        return checked;
    HKEY key = nullptr;
    DWORD made = 0;
    const LONG code = RegCreateKeyExW(toHkey(parent), wide(wideName(subKey)), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      access, nullptr, &key, &made);
    if (code == ERROR_SUCCESS) {
        *out = fromHkey(key);
        if (disposition)
            *disposition = static_cast<Disposition>(made);
    }
    return result(code);
}

Result Win32Registry::openKey(Key parent, std::string_view subKey, Access access, Key* out)
{
    if (const Result checked = checkPath(parent, subKey); checked != Result::Success)
        return checked;
    HKEY key = nullptr;
    const LONG code = RegOpenKeyExW(toHkey(parent), wide(wideName(subKey)), 0, access, &key);
    if (code == ERROR_SUCCESS)
        *out = fromHkey(key);
    return result(code);
}

Result Win32Registry::closeKey(Key key) { return result(RegCloseKey(toHkey(key))); }

Result Win32Registry::deleteKey(Key parent, std::string_view subKey)
{
    if (const Result checked = checkPath(parent, subKey); checked != Result::Success)
        return checked;
    return result(RegDeleteKeyW(toHkey(parent), wide(wideName(subKey))));
}

Result Win32Registry::setValue(Key key, std::string_view name, Type type, const void* data, std::uint32_t size)
{
    const auto kind = static_cast<DWORD>(type);
    const auto* bytes = static_cast<const BYTE*>(data);
    std::u16string text;
    if (isText(kind) && data) {
        text = toUtf16(std::string_view(static_cast<const char*>(data), size));
        size = static_cast<std::uint32_t>(text.size() * 2);
        // Given text that does not end in a NUL, the system looks at the unit
        // after it and, when that is a NUL, keeps it too, as for a caller
        // that forgot to count the terminator (so Wine does here). The
        // service keeps the very bytes it is given, so that unit is never one.
        text += u'\xFFFF';
        bytes = reinterpret_cast<const BYTE*>(text.data());
    }
    return result(RegSetValueExW(toHkey(key), wide(wideName(name)), 0, kind, bytes, size));
}

Result Win32Registry::queryValue(Key key, std::string_view name, Type* type, void* data, std::uint32_t* size)
{
    if (data && !size)
        return Result::InvalidParameter;
    const std::u16string wanted = wideName(name);
    DWORD kind = 0;
    std::string found;
    const LONG code = readValue(
        [&](DWORD* t, BYTE* d, DWORD* s) { return RegQueryValueExW(toHkey(key), wide(wanted), nullptr, t, d, s); },
        size != nullptr, kind, found);
    if (code != ERROR_SUCCESS)
        return result(code);
    if (type)
        *type = static_cast<Type>(kind);
    return copyData(found.data(), static_cast<std::uint32_t>(found.size()), data, size);
}

Result Win32Registry::deleteValue(Key key, std::string_view name)
{
    return result(RegDeleteValueW(toHkey(key), wide(wideName(name))));
}

Result Win32Registry::enumKey(Key key, std::uint32_t index, char* name, std::uint32_t* nameLen)
{
    std::vector<wchar_t> room(kNameRoom);
    DWORD length = kNameRoom;
    const LONG code = RegEnumKeyExW(toHkey(key), index, room.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (code != ERROR_SUCCESS)
        return result(code);
    const std::string found = fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(room.data()), length));
    return copyName(found, name, nameLen);
}

Result Win32Registry::enumValue(Key key, std::uint32_t index, char* name, std::uint32_t* nameLen, Type* type,
                                void* data, std::uint32_t* dataSize)
{
    if (data && !dataSize)
        return Result::InvalidParameter;
    std::vector<wchar_t> room(kNameRoom);
    DWORD length = 0;
    DWORD kind = 0;
    std::string bytes;
    const LONG code = readValue(
        [&](DWORD* t, BYTE* d, DWORD* s) {
            length = kNameRoom;
            return RegEnumValueW(toHkey(key), index, room.data(), &length, nullptr, t, d, s);
        },
        dataSize != nullptr, kind, bytes);
    if (code != ERROR_SUCCESS)
        return result(code);
    if (!nameLen)
        return Result::InvalidParameter;
    if (type)
        *type = static_cast<Type>(kind);
    // When the name or the data does not fit, the type and the data's size
    // are still reported and the name's length is not, as the narrow call does.
    const std::string found = fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(room.data()), length));
    const auto count = static_cast<std::uint32_t>(bytes.size());
    if (!nameFits(found, name, *nameLen)) {
        if (dataSize)
            *dataSize = count;
        return Result::MoreData;
    }
    const Result copied = copyData(bytes.data(), count, data, dataSize);
    if (copied == Result::Success)
        copyName(found, name, nameLen);
    return copied;
}

Result Win32Registry::queryInfoKey(Key key, KeyInfo* info)
{
    // The wide call counts names in UTF-16 code units, as the service does,
    // and the largest data in bytes as the system keeps them (text as UTF-16).
    DWORD subKeys = 0, maxSubKeyLen = 0, values = 0, maxValueNameLen = 0, maxValueLen = 0;
    FILETIME written{};
    const LONG code = RegQueryInfoKeyW(toHkey(key), nullptr, nullptr, nullptr, &subKeys, &maxSubKeyLen, nullptr,
                                       &values, &maxValueNameLen, &maxValueLen, nullptr, &written);
    if (code == ERROR_SUCCESS) {
        info->subKeys = subKeys;
        info->maxSubKeyLen = maxSubKeyLen;
        info->values = values;
        info->maxValueNameLen = maxValueNameLen;
        info->maxValueLen = maxValueLen;
        info->lastWriteTime = (static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    }
    return result(code);
}

}  // namespace reg
