#pragma once

// The text forms of values on the tool's command line: the names of their
// types, their data as a query lists them, and the data that add is given.

#include "registry/RegistryTypes.h"

#include <optional>
#include <string>
#include <string_view>

namespace regtool {

// The platform's name of a type, such as "REG_DWORD"; a type it has no name
// for is written as its number, such as "0x42".
std::string typeName(reg::Type type);

// Data as a query lists them: text up to its first NUL, the strings of a
// multi-string joined by "\0", a double or quad word as a hexadecimal number,
// and anything else, a word of the wrong size too, as its bytes in hex.
std::string formatData(reg::Type type, const std::string& data);

// The type that add makes for the name given after /t, in any letter case:
// REG_SZ, REG_DWORD, REG_QWORD or REG_BINARY; nullopt for any other.
std::optional<reg::Type> addableType(std::string_view name);

// The bytes of a value of one of those types from the text given after /d:
// the text and a NUL; a number that the word holds, decimal or hexadecimal
// after "0x", and a negative one as its two's complement (no text is zero);
// or pairs of hex digits. nullopt when the text is not data of the type.
std::optional<std::string> encodeData(reg::Type type, const std::string& text);

// Whether the text holds hexadecimal digits only; an empty text does.
bool onlyHexDigits(std::string_view text);

}  // namespace regtool
