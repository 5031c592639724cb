/*
 * Applies the narrow calls' limits before the store is consulted: names are cut at their first
 * NUL, lengths are counted in UTF-16 units, and caller buffers are filled or sized by the
 * platform's rules.
 */
#include "registry/NameRules.h"

#include "registry/NameFold.h"

#include <cstring>

namespace reg {

std::string_view untilNul(std::string_view name)
{
    const auto nul = name.find('\0');
    return nul == std::string_view::npos ? name : name.substr(0, nul);
}

bool pathTooLong(std::string_view path) { return utf16Length(untilNul(path)) > kMaxKeyPathLength; }

Result splitPath(std::string_view path, std::vector<std::string_view>& names)
{
    path = untilNul(path);
    if (!path.empty() && path.front() == '\\')
        return Result::BadPathname;
    std::size_t start = 0;
    // The <= lets the last name, after the final backslash, be taken; "a\\\\b\\" yields "a" and
    // "b". names is appended to, never cleared.
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start) {
            if (utf16Length(path.substr(start, end - start)) > kMaxKeyNameLength)
                return Result::InvalidParameter;
            names.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return Result::Success;
}

bool valueNameTooLong(std::string_view name) { return utf16Length(untilNul(name)) > kMaxValueNameLength; }

bool nameFits(std::string_view name, const char* buffer, std::uint32_t length)
{
    // length counts bytes including the NUL, so it must exceed the name's size: "abc" needs 4.
    return buffer && length > name.size();
}

Result copyName(std::string_view name, char* buffer, std::uint32_t* length)
{
    if (!length)
        return Result::InvalidParameter;
    // On MoreData, *length is left unchanged.
    if (!nameFits(name, buffer, *length))
        return Result::MoreData;
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
    *length = static_cast<std::uint32_t>(name.size());
    return Result::Success;
}

Result copyData(const void* bytes, std::uint32_t count, void* data, std::uint32_t* size)
{
    // Without a size, the call succeeds only when no buffer was passed either.
    if (!size)
        return data ? Result::InvalidParameter : Result::Success;
    if (!data) {
        *size = count;
        return Result::Success;
    }
    // *size gets the data's size whether or not it fits, so MoreData also reports the size needed.
    const std::uint32_t room = *size;
    *size = count;
    if (room < count)
        return Result::MoreData;
    if (count)
        std::memcpy(data, bytes, count);
    return Result::Success;
}

}  // namespace reg
