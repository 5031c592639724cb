/*
 * Maps registry value types to their REG_ names and converts value data between stored bytes and
 * command-line text. formatData shows string data up to its first NUL, multi-strings joined by a
 * literal \0, DWORD and QWORD data of the right size as hex numbers, and anything else as hex
 * bytes. addableType and encodeData go the other way for the four types addableType lists,
 * returning nullopt for any text they cannot take.
 */
#include "tools/ValueText.h"

#include "registry/NameFold.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace regtool {

using reg::Type;

std::string typeName(Type type)
{
    switch (type) {
    case Type::None: return "REG_NONE";
    case Type::String: return "REG_SZ";
    case Type::ExpandString: return "REG_EXPAND_SZ";
    case Type::Binary: return "REG_BINARY";
    case Type::DWord: return "REG_DWORD";
    case Type::DWordBigEndian: return "REG_DWORD_BIG_ENDIAN";
    case Type::Link: return "REG_LINK";
    case Type::MultiString: return "REG_MULTI_SZ";
    case Type::ResourceList: return "REG_RESOURCE_LIST";
    case Type::FullResourceDescriptor: return "REG_FULL_RESOURCE_DESCRIPTOR";
    case Type::ResourceRequirementsList: return "REG_RESOURCE_REQUIREMENTS_LIST";
    case Type::QWord: return "REG_QWORD";
    }
    char text[16];
    // A type outside the named cases is shown as its number in hex.
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(type));
    return text;
}

std::string formatData(Type type, const std::string& data)
{
    char number[32];
    switch (type) {
    case Type::String:
    // Data without a NUL is returned whole, since find then gives npos.
    case Type::ExpandString: return data.substr(0, data.find('\0'));
    case Type::MultiString: {
        std::string text;
        std::size_t start = 0;
        // An empty element, two NULs in a row, ends the list, so any strings after it are not
        // shown.
        while (start < data.size() && data[start] != '\0') {
            const std::size_t end = std::min(data.find('\0', start), data.size());
            if (!text.empty())
                text += "\\0";
            text += data.substr(start, end - start);
            start = end + 1;
        }
        return text;
    }
    case Type::DWord:
    case Type::QWord:
        // Data of the wrong size leaves the switch and is shown as hex bytes below.
        if (data.size() == (type == Type::DWord ? 4u : 8u)) {
            const unsigned long long word = reg::fromLittleEndian(data);
            std::snprintf(number, sizeof number, "0x%llx", word);
            return number;
        }
        break;
    default: break;
    }
    std::string hex;
    for (const char byte : data) {
        std::snprintf(number, sizeof number, "%02X", static_cast<unsigned char>(byte));
        hex += number;
    }
    return hex;
}

std::optional<Type> addableType(std::string_view name)
{
    for (const Type type : {Type::String, Type::DWord, Type::QWord, Type::Binary}) {
        if (reg::sameName(name, typeName(type)))
            return type;
    }
    return std::nullopt;
}

std::optional<std::string> encodeData(Type type, const std::string& text)
{
    // Adds the terminating NUL kept with REG_SZ data.
    if (type == Type::String)
        return text + '\0';
    if (type == Type::Binary) {
        // Each two hex digits make one byte, so "0aFF" gives 0x0A 0xFF; empty text gives empty
        // data.
        if (text.size() % 2 != 0 || !onlyHexDigits(text))
            return std::nullopt;
        std::string bytes;
        for (std::size_t i = 0; i < text.size(); i += 2)
            bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
        return bytes;
    }
    if (type != Type::DWord && type != Type::QWord)
        return std::nullopt;
    const bool quad = type == Type::QWord;
    std::uint64_t bits = 0;
    // Empty text stores zero.
    if (!text.empty()) {
        errno = 0;
        char* end = nullptr;
        const bool negative = text[0] == '-';
        // Needs more than two characters, so "0x" alone is read as decimal and refused by the *end
        // test.
        const bool hex = text.size() > 2 && (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0);
        if (negative) {
            const long long value = std::strtoll(text.c_str(), &end, 10);
            // Negatives are read in decimal only; the value is cast to its 64-bit two's complement
            // pattern, and for DWORD anything below INT32_MIN is refused.
            if (errno || *end || (!quad && value < INT32_MIN))
                return std::nullopt;
            bits = static_cast<std::uint64_t>(value);
        } else {
            // strtoull itself would take a sign or leading white space of any
            // kind, a line break as well as a blank.
            const unsigned long long value = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
            // Refuses text such as "+5" or " 5" that strtoull would accept.
            if (errno || *end || text.find_first_of("+ \t\n\v\f\r") != std::string::npos ||
                (!quad && value > UINT32_MAX))
                return std::nullopt;
            bits = value;
        }
    }
    return reg::littleEndianBytes(bits, quad ? 8 : 4);
}

bool onlyHexDigits(std::string_view text)
{
    return text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

}  // namespace regtool
