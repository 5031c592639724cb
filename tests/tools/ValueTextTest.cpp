// The text forms of values on the tool's command line: the type names the
// platform's tool prints, the listing of each kind of data, and the data add
// takes or refuses.

#include "tools/ValueText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using reg::Type;

namespace {

// The bytes of a literal, NULs within it included.
template <std::size_t N>
std::string bytes(const char (&text)[N])
{
    // N counts the literal's closing NUL, so N - 1 drops only that one, and the (pointer, length)
    // constructor keeps any NUL inside the text. For example, bytes("Form\0") has N = 6 and gives
    // five bytes: F, o, r, m and a NUL.
    return std::string(text, N - 1);
}

// Each known type prints its platform name, and any other number prints as lowercase hex after 0x
// with no padding, so 12 shows as "0xc".
TEST(ValueText, TypesHaveThePlatformsNamesAndOthersTheirNumber)
{
    const std::pair<Type, const char*> cases[] = {
        {Type::None, "REG_NONE"},
        {Type::String, "REG_SZ"},
        {Type::ExpandString, "REG_EXPAND_SZ"},
        {Type::Binary, "REG_BINARY"},
        {Type::DWord, "REG_DWORD"},
        {Type::DWordBigEndian, "REG_DWORD_BIG_ENDIAN"},
        {Type::MultiString, "REG_MULTI_SZ"},
        {Type::ResourceRequirementsList, "REG_RESOURCE_REQUIREMENTS_LIST"},
        {Type::QWord, "REG_QWORD"},
        {static_cast<Type>(12), "0xc"},
        {static_cast<Type>(0x42), "0x42"},
        {static_cast<Type>(0xFFFFFFFF), "0xffffffff"},
    };
    for (const auto& [type, name] : cases)
        EXPECT_EQ(regtool::typeName(type), name);
}

// A string is shown up to its first NUL or the end of its data. A multi-string joins its parts
// with a literal backslash-zero and drops the empty part at the end. A word of exactly 4 or 8
// bytes reads little-endian into lowercase hex, so f0 ff ff ff shows as 0xfffffff0. Data of any
// other length, such as a 4-byte QWord, shows as uppercase hex of its raw bytes.
TEST(ValueText, QueryShowsTextWordsAndBytesAsThePlatformsToolDoes)
{
    struct Case {
        Type type;
        // A std::string, so the data can hold NULs and any byte.
        std::string data;
        const char* shown;
    };
    const Case cases[] = {
        {Type::String, bytes("Form\0"), "Form"},
        {Type::String, "unterminated", "unterminated"},
        {Type::String, bytes("first\0hidden\0"), "first"},
        {Type::ExpandString, bytes("%HOME%\\x\0"), "%HOME%\\x"},
        {Type::MultiString, bytes("a\0bc\0\0"), "a\\0bc"},
        {Type::MultiString, bytes("one\0"), "one"},
        {Type::MultiString, bytes("\0"), ""},
        {Type::DWord, bytes("\x40\0\0\0"), "0x40"},
        {Type::DWord, bytes("\0\0\0\0"), "0x0"},
        {Type::DWord, bytes("\xf0\xff\xff\xff"), "0xfffffff0"},
        {Type::QWord, bytes("\x01\0\0\0\0\0\0\x80"), "0x8000000000000001"},
        // A word of another size has no number: its bytes are shown.
        {Type::DWord, bytes("\x34\x12"), "3412"},
        {Type::DWord, bytes("\x01\0\0\0\0"), "0100000000"},
        {Type::DWord, "", ""},
        {Type::QWord, bytes("\x40\0\0\0"), "40000000"},
        {Type::Binary, bytes("\x01\x02\xff"), "0102FF"},
        {static_cast<Type>(0x42), bytes("\x09\0"), "0900"},
    };
    // The streamed type and expected text name the failing case, since the loop has no index.
    for (const Case& c : cases)
        EXPECT_EQ(regtool::formatData(c.type, c.data), c.shown) << regtool::typeName(c.type) << " " << c.shown;
}

// Only REG_SZ, REG_DWORD, REG_QWORD and REG_BINARY are taken. Case is ignored but nothing else is:
// a trailing space, a non-ASCII suffix, a missing REG_ prefix or an empty name gives nullopt.
TEST(ValueText, AddMakesFourTypesNamedInAnyCase)
{
    const std::pair<const char*, std::optional<Type>> cases[] = {
        {"REG_SZ", Type::String},         {"reg_sz", Type::String},     {"Reg_Dword", Type::DWord},
        {"REG_QWORD", Type::QWord},       {"reg_binary", Type::Binary}, {"REG_EXPAND_SZ", std::nullopt},
        {"REG_MULTI_SZ", std::nullopt},   {"REG_NONE", std::nullopt},   {"REG_DWORD ", std::nullopt},
        {"REG_SZ\xC3\xA9", std::nullopt}, {"DWORD", std::nullopt},      {"", std::nullopt},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(regtool::addableType(name), type) << '"' << name << '"';
}

// Words take decimal, 0x or 0X hex, or a minus sign on decimals down to the signed minimum, stored
// little-endian as two's complement. For example, "-16" gives f0 ff ff ff. A plus sign, any
// whitespace, an exponent, a bare 0x, a negative hex or an out-of-range value is refused. An empty
// word is zero, a string gains a closing NUL, and binary needs whole pairs of hex digits.
TEST(ValueText, AddTakesDataTheTypeCanHoldAndRefusesTheRest)
{
    // nullopt marks a case the encoder must refuse.
    const std::optional<std::string> refused;
    struct Case {
        Type type;
        const char* text;
        // Optional, so a refusal differs from an empty result: Binary "" gives an empty string,
        // not nullopt.
        std::optional<std::string> data;
    };
    const Case cases[] = {
        {Type::String, "Form", bytes("Form\0")},
        {Type::String, "", bytes("\0")},
        {Type::DWord, "", bytes("\0\0\0\0")},
        {Type::DWord, "64", bytes("\x40\0\0\0")},
        {Type::DWord, "0x40", bytes("\x40\0\0\0")},
        {Type::DWord, "0X1f", bytes("\x1f\0\0\0")},
        {Type::DWord, "4294967295", bytes("\xff\xff\xff\xff")},
        {Type::DWord, "0xFFFFFFFF", bytes("\xff\xff\xff\xff")},
        {Type::DWord, "-16", bytes("\xf0\xff\xff\xff")},
        {Type::DWord, "-2147483648", bytes("\0\0\0\x80")},
        {Type::DWord, "4294967296", refused},
        {Type::DWord, "0x100000000", refused},
        {Type::DWord, "-2147483649", refused},
        {Type::DWord, "+1", refused},
        {Type::DWord, " 1", refused},
        {Type::DWord, "1 ", refused},
        {Type::DWord, "\t1", refused},
        {Type::DWord, "\n5", refused},
        {Type::DWord, "\v5", refused},
        {Type::DWord, "twelve", refused},
        {Type::DWord, "1e3", refused},
        {Type::DWord, "0x", refused},
        {Type::DWord, "-0x1", refused},
        {Type::DWord, "99999999999999999999999", refused},
        {Type::QWord, "4294967296", bytes("\0\0\0\0\x01\0\0\0")},
        {Type::QWord, "18446744073709551615", bytes("\xff\xff\xff\xff\xff\xff\xff\xff")},
        {Type::QWord, "-1", bytes("\xff\xff\xff\xff\xff\xff\xff\xff")},
        {Type::QWord, "-9223372036854775808", bytes("\0\0\0\0\0\0\0\x80")},
        {Type::QWord, "18446744073709551616", refused},
        {Type::QWord, "-9223372036854775809", refused},
        {Type::QWord, "+1", refused},
        {Type::QWord, "\r\n1", refused},
        {Type::Binary, "0102fF", bytes("\x01\x02\xff")},
        {Type::Binary, "", ""},
        {Type::Binary, "abc", refused},
        {Type::Binary, "0g", refused},
        {Type::Binary, "0x01", refused},
        {Type::Binary, "01 02", refused},
        // Not a type add makes.
        {Type::ExpandString, "%HOME%", refused},
    };
    // A refusal compares equal only to nullopt, so encoding the wrong bytes and refusing a good
    // input both fail here.
    for (const Case& c : cases)
        EXPECT_EQ(regtool::encodeData(c.type, c.text), c.data) << regtool::typeName(c.type) << " \"" << c.text << '"';
}

}  // namespace
