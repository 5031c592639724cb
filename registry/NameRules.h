#pragma once

// The platform's rules for the names, paths and buffers of the narrow
// registry calls, which the hive applies before it asks its file anything.
// The Windows service applies them too: it makes the wide calls, whose
// buffers count UTF-16 code units and whose paths have no length limit of
// their own, and answers for them as the narrow calls would.

#include "registry/RegistryTypes.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace reg {

// A name or path ends at its first NUL, as it does for the narrow calls.
std::string_view untilNul(std::string_view name);

// The platform's narrow calls convert a path into a buffer of 260 characters
// before anything else, and answer "more data" for a longer one.
bool pathTooLong(std::string_view path);

// Splits a sub-key path into its names; the platform checks them after the
// handle they are relative to. Doubled and trailing backslashes add
// no names; a leading one makes the path absolute, which these calls refuse.
Result splitPath(std::string_view path, std::vector<std::string_view>& names);

// Whether a value name, up to its NUL, is longer than any value may have.
bool valueNameTooLong(std::string_view name);

// Whether a name buffer of `length` bytes holds the name and its NUL.
bool nameFits(std::string_view name, const char* buffer, std::uint32_t length);

// Copies a name into an enumeration buffer with the platform's rules.
Result copyName(std::string_view name, char* buffer, std::uint32_t* length);

// Copies value data into a caller's buffer with the platform's rules.
Result copyData(const void* bytes, std::uint32_t count, void* data, std::uint32_t* size);

}  // namespace reg
