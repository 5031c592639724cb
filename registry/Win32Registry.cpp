#include "registry/Win32Registry.h"

#include <windows.h>

#include <string>

namespace reg {

namespace {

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

// Names end at their first NUL, as they do for the narrow calls.
std::string terminated(std::string_view name) { return std::string(name.substr(0, name.find('\0'))); }

}  // namespace

Result Win32Registry::createKey(Key parent, std::string_view subKey, Access access, Key* out, Disposition* disposition)
{
    HKEY key = nullptr;
    DWORD made = 0;
    const LONG code = RegCreateKeyExA(toHkey(parent), terminated(subKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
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
    HKEY key = nullptr;
    const LONG code = RegOpenKeyExA(toHkey(parent), terminated(subKey).c_str(), 0, access, &key);
    if (code == ERROR_SUCCESS)
        *out = fromHkey(key);
    return result(code);
}

Result Win32Registry::closeKey(Key key) { return result(RegCloseKey(toHkey(key))); }

Result Win32Registry::deleteKey(Key parent, std::string_view subKey)
{
    return result(RegDeleteKeyA(toHkey(parent), terminated(subKey).c_str()));
}

Result Win32Registry::setValue(Key key, std::string_view name, Type type, const void* data, std::uint32_t size)
{
    return result(RegSetValueExA(toHkey(key), terminated(name).c_str(), 0, static_cast<DWORD>(type),
                                 static_cast<const BYTE*>(data), size));
}

Result Win32Registry::queryValue(Key key, std::string_view name, Type* type, void* data, std::uint32_t* size)
{
    DWORD kind = 0;
    DWORD bytes = size ? *size : 0;
    const LONG code = RegQueryValueExA(toHkey(key), terminated(name).c_str(), nullptr, &kind,
                                       static_cast<BYTE*>(data), size ? &bytes : nullptr);
    if (type && (code == ERROR_SUCCESS || code == ERROR_MORE_DATA))
        *type = static_cast<Type>(kind);
    if (size && (code == ERROR_SUCCESS || code == ERROR_MORE_DATA))
        *size = bytes;
    return result(code);
}

Result Win32Registry::deleteValue(Key key, std::string_view name)
{
    return result(RegDeleteValueA(toHkey(key), terminated(name).c_str()));
}

Result Win32Registry::enumKey(Key key, std::uint32_t index, char* name, std::uint32_t* nameLen)
{
    DWORD length = nameLen ? *nameLen : 0;
    const LONG code = RegEnumKeyExA(toHkey(key), index, name, nameLen ? &length : nullptr, nullptr, nullptr, nullptr,
                                    nullptr);
    if (nameLen && code == ERROR_SUCCESS)
        *nameLen = length;
    return result(code);
}

Result Win32Registry::enumValue(Key key, std::uint32_t index, char* name, std::uint32_t* nameLen, Type* type,
                                void* data, std::uint32_t* dataSize)
{
    DWORD length = nameLen ? *nameLen : 0;
    DWORD kind = 0;
    DWORD bytes = dataSize ? *dataSize : 0;
    const LONG code = RegEnumValueA(toHkey(key), index, name, nameLen ? &length : nullptr, nullptr, &kind,
                                    static_cast<BYTE*>(data), dataSize ? &bytes : nullptr);
    if (code == ERROR_SUCCESS || code == ERROR_MORE_DATA) {
        if (nameLen && code == ERROR_SUCCESS)
            *nameLen = length;
        if (type)
            *type = static_cast<Type>(kind);
        if (dataSize)
            *dataSize = bytes;
    }
    return result(code);
}

Result Win32Registry::queryInfoKey(Key key, KeyInfo* info)
{
    DWORD subKeys = 0, maxSubKeyLen = 0, values = 0, maxValueNameLen = 0, maxValueLen = 0;
    FILETIME written{};
    const LONG code = RegQueryInfoKeyA(toHkey(key), nullptr, nullptr, nullptr, &subKeys, &maxSubKeyLen, nullptr,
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
