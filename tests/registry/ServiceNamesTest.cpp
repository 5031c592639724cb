// Names and text beyond ASCII read alike on every store: the same suite runs
// against the SQLite hive and, under Wine, against the system's registry, as
// ServiceConformanceTest.cpp does. Names are UTF-8 on the service, counted in
// UTF-16 code units against the platform's limits, and given back byte for
// byte; text values are kept as UTF-16 and read back as the bytes written.

#include "tests/registry/ServiceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using reg::Disposition;
using reg::Key;
using reg::Result;
using reg::Type;

namespace {

using Bytes = std::vector<unsigned char>;

// Appends text to itself the given number of times, so a count of zero gives an empty string. For
// example, repeated(kSmallE, 255) is 510 bytes and 255 characters, because each copy is two bytes
// and one UTF-16 unit.
std::string repeated(std::string_view text, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

const std::string kSmallE = "\xC3\xA9";           // é
const std::string kCapitalE = "\xC3\x89";         // É
const std::string kGrin = "\xF0\x9F\x98\x80";     // U+1F600, two UTF-16 units
const std::string kDeseret = "\xF0\x90\x90\x80";  // U+10400, whose lower case is U+10428
const std::string kDeseretSmall = "\xF0\x90\x90\xA8";

// A name, another spelling of it (none when empty) and what the store makes
// of them: the first is taken or refused, the second is the same name or
// another, and key info counts the first in characters.
struct NameCase {
    // Streamed with each failed expectation, to tell which case broke.
    const char* why;
    std::string name;
    // What createKey or setValue must answer for the name; for a refusal, the same name must also
    // fail to open or read.
    Result made;
    // Another spelling of the name, made after it; with same false it becomes a second entry
    // listed after the first.
    std::string other;
    bool same;
    // Expected maxSubKeyLen or maxValueNameLen, counted in UTF-16 code units, not bytes. For
    // example, "x" + kGrin is five bytes but three units.
    std::uint32_t units;
};

class ServiceNamesTest : public ServiceFixture {
protected:
    // Creates or opens path below parent and expects success, reporting the path's byte size if it
    // fails. The handle is passed to keep() so that TearDown closes it.
    Key create(Key parent, const std::string& path, Disposition* disposition = nullptr)
    {
        Key key = Key::Null;
        EXPECT_EQ(service().createKey(parent, path, reg::kAllAccess, &key, disposition), Result::Success)
            << path.size();
        keep(key);
        return key;
    }
};

TEST_F(ServiceNamesTest, KeyNamesCountCharactersFoldAsThePlatformAndComeBackByteForByte)
{
    const NameCase cases[] = {
        {"a case pair beyond ASCII", kCapitalE + "t" + kSmallE, Result::Success, kSmallE + "T" + kCapitalE, true, 3},
        {"255 characters of two bytes each", repeated(kSmallE, 255), Result::Success, repeated(kCapitalE, 255), true,
         255},
        {"256 characters", repeated(kSmallE, 256), Result::InvalidParameter, "", false, 0},
        {"256 characters, below a key the path would make", "A\\" + repeated(kSmallE, 256), Result::InvalidParameter,
         "", false, 0},
        {"a character beyond the Basic Multilingual Plane is two", "x" + kGrin, Result::Success, "X" + kGrin, true, 3},
        {"255 characters with one beyond the plane", repeated(kSmallE, 253) + kGrin, Result::Success, "", false, 255},
        {"256 characters with one beyond the plane", repeated(kSmallE, 254) + kGrin, Result::InvalidParameter, "",
         false, 0},
        {"beyond the plane nothing folds", kDeseret, Result::Success, kDeseretSmall, false, 2},
        {"a byte that is not UTF-8 is one character", "K\xFE", Result::Success, "k\xFE", true, 2},
    };
    // Each case gets a numbered parent below this key, so the parent's subkeys are only that
    // case's names.
    const Key base = create(Key::CurrentUser, "FasTest");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const NameCase& c = cases[i];
        const Key parent = create(base, std::to_string(i));
        Key key = Key::Null;
        // Called directly rather than through create(), because some cases expect a refusal; only
        // a handle that was made is kept.
        const Result made = service().createKey(parent, c.name, reg::kAllAccess, &key, nullptr);
        if (made == Result::Success)
            keep(key);
        EXPECT_EQ(made, c.made) << c.why;
        if (c.made != Result::Success) {
            // A refused name must also fail to open with the same result, and the empty listing
            // shows that nothing of it was made.
            EXPECT_EQ(service().openKey(parent, c.name, reg::kRead, &key), c.made) << c.why;
            EXPECT_EQ(subkeys(parent), std::vector<std::string>{}) << c.why;
            continue;
        }
        if (made != Result::Success)
            continue;
        std::vector<std::string> expected{c.name};
        if (!c.other.empty()) {
            Disposition disposition{};
            // A second spelling of the same name must open the first key rather than add one;
            // otherwise it is a new sibling.
            create(parent, c.other, &disposition);
            EXPECT_EQ(disposition, c.same ? Disposition::OpenedExistingKey : Disposition::CreatedNewKey) << c.why;
            if (!c.same)
                expected.push_back(c.other);
        }
        EXPECT_EQ(subkeys(parent), expected) << c.why;

        // The buffer is counted in bytes: the name's bytes leave no room for
        // its NUL.
        std::string name(c.name.size() + 1, '\0');
        auto length = static_cast<std::uint32_t>(c.name.size());
        // A buffer exactly as long as the name's bytes leaves no room for the NUL, so the call
        // must answer MoreData. For example, "K\xFE" with length 2 fails, and with 3 it succeeds
        // and reports 2.
        EXPECT_EQ(service().enumKey(parent, 0, name.data(), &length), Result::MoreData) << c.why;
        length = static_cast<std::uint32_t>(name.size());
        ASSERT_EQ(service().enumKey(parent, 0, name.data(), &length), Result::Success) << c.why;
        EXPECT_EQ(length, c.name.size()) << c.why;
        EXPECT_EQ(name, c.name + '\0') << c.why;

        reg::KeyInfo info;
        ASSERT_EQ(service().queryInfoKey(parent, &info), Result::Success) << c.why;
        EXPECT_EQ(info.maxSubKeyLen, c.units) << c.why;
    }
}

TEST_F(ServiceNamesTest, ValueNamesCountCharactersFoldAsThePlatformAndComeBackByteForByte)
{
    const NameCase cases[] = {
        {"a case pair beyond ASCII", kCapitalE + "t" + kSmallE, Result::Success, kSmallE + "T" + kCapitalE, true, 3},
        {"16383 characters of two bytes each", repeated(kSmallE, 16383), Result::Success, repeated(kCapitalE, 16383),
         true, 16383},
        {"16384 characters", repeated(kSmallE, 16384), Result::InvalidParameter, "", false, 0},
        {"16383 characters with one beyond the plane", repeated(kSmallE, 16381) + kGrin, Result::Success, "", false,
         16383},
        {"16384 characters with one beyond the plane", repeated(kSmallE, 16382) + kGrin, Result::InvalidParameter, "",
         false, 0},
        {"beyond the plane nothing folds", kDeseret, Result::Success, kDeseretSmall, false, 2},
        {"a byte that is not UTF-8 is one character", "K\xFE", Result::Success, "k\xFE", true, 2},
    };
    const Key base = create(Key::CurrentUser, "FasTest");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const NameCase& c = cases[i];
        const Key key = create(base, std::to_string(i));
        // Distinct one-byte payloads show whether the other spelling overwrote the first value
        // (data reads 2) or made a value of its own (data stays 1).
        const Bytes first{1}, second{2};
        const Result made = service().setValue(key, c.name, Type::Binary, first.data(), 1);
        EXPECT_EQ(made, c.made) << c.why;
        Bytes data(1);
        std::uint32_t size = 1;
        if (c.made != Result::Success) {
            // A refused name must leave no value behind, so reading it finds nothing.
            EXPECT_EQ(service().queryValue(key, c.name, nullptr, data.data(), &size), Result::FileNotFound) << c.why;
            continue;
        }
        if (made != Result::Success)
            continue;
        if (!c.other.empty()) {
            // With same true this overwrites the value of the first name.
            ASSERT_EQ(service().setValue(key, c.other, Type::Binary, second.data(), 1), Result::Success) << c.why;
        }
        ASSERT_EQ(service().queryValue(key, c.name, nullptr, data.data(), &size), Result::Success) << c.why;
        EXPECT_EQ(data, c.same ? second : first) << c.why;

        // A name that does not fit reports the data's type and size and
        // leaves the name's length as it was.
        std::string name(c.name.size() + 1, '\0');
        auto length = static_cast<std::uint32_t>(c.name.size());
        Type type = Type::None;
        size = 0;
        // The name buffer is one byte short of holding the NUL, so the call must answer MoreData.
        EXPECT_EQ(service().enumValue(key, 0, name.data(), &length, &type, nullptr, &size), Result::MoreData) << c.why;
        EXPECT_EQ(length, c.name.size()) << c.why;
        EXPECT_EQ(type, Type::Binary) << c.why;
        EXPECT_EQ(size, 1u) << c.why;
        length = static_cast<std::uint32_t>(name.size());
        ASSERT_EQ(service().enumValue(key, 0, name.data(), &length, nullptr, nullptr, nullptr), Result::Success)
            << c.why;
        EXPECT_EQ(length, c.name.size()) << c.why;
        EXPECT_EQ(name, c.name + '\0') << c.why;
        length = static_cast<std::uint32_t>(name.size());
        // A second entry exists only when the other spelling was stored as a separate value.
        EXPECT_EQ(service().enumValue(key, 1, name.data(), &length, nullptr, nullptr, nullptr),
                  c.same || c.other.empty() ? Result::NoMoreItems : Result::Success)
            << c.why;

        reg::KeyInfo info;
        ASSERT_EQ(service().queryInfoKey(key, &info), Result::Success) << c.why;
        // As for keys, but the limit is 16383 units. For example, 16381 copies of kSmallE plus
        // kGrin give 16383 units, while 16382 copies plus kGrin give 16384, which is refused.
        EXPECT_EQ(info.maxValueNameLen, c.units) << c.why;
    }
}

// Text is what a store keeps as UTF-16 and its largest size counts so, yet
// every store gives back the very bytes written, sized in those bytes.
TEST_F(ServiceNamesTest, TextReadsBackAsTheBytesWritten)
{
    struct Case {
        const char* why;
        Type type;
        std::string text;
        std::uint32_t units;  // UTF-16 code units the store keeps
    };
    const Case cases[] = {
        {"letters of two bytes", Type::String, kCapitalE + "t" + kSmallE + std::string(1, '\0'), 4},
        {"no NUL at the end", Type::String, kSmallE, 1},
        {"a character beyond the plane", Type::ExpandString, "%P%" + kGrin + std::string(1, '\0'), 6},
        {"lines", Type::MultiString, std::string("a\0", 2) + kSmallE + std::string("\0\0", 2), 5},
        {"a byte that is not UTF-8", Type::String, std::string("\xFE\0", 2), 2},
        {"nothing", Type::String, "", 0},
    };
    const Key base = create(Key::CurrentUser, "FasTest");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Key key = create(base, std::to_string(i));
        // Bytes as written, NULs included. For example, "%P%" + kGrin + NUL is 3 + 4 + 1 = 8
        // bytes.
        const auto bytes = static_cast<std::uint32_t>(c.text.size());
        ASSERT_EQ(service().setValue(key, "Text", c.type, c.text.data(), bytes), Result::Success) << c.why;

        std::uint32_t size = 0;
        // With no data buffer, the call reports only the size, which must be the bytes written,
        // not twice the units kept.
        ASSERT_EQ(service().queryValue(key, "Text", nullptr, nullptr, &size), Result::Success) << c.why;
        EXPECT_EQ(size, bytes) << c.why;
        // Four bytes of room beyond the value, filled with 0x7f, so a read with room to spare is
        // tested too.
        std::string data(bytes + 4, '\x7f');
        // Skipped for the empty value, where bytes - 1 would wrap around to the largest uint32.
        if (bytes > 0) {
            // One byte short must answer MoreData and still report the full size.
            size = bytes - 1;
            EXPECT_EQ(service().queryValue(key, "Text", nullptr, data.data(), &size), Result::MoreData) << c.why;
            EXPECT_EQ(size, bytes) << c.why;
        }
        size = static_cast<std::uint32_t>(data.size());
        Type type = Type::None;
        ASSERT_EQ(service().queryValue(key, "Text", &type, data.data(), &size), Result::Success) << c.why;
        EXPECT_EQ(type, c.type) << c.why;
        EXPECT_EQ(data.substr(0, size), c.text) << c.why;

        // Eight bytes hold the name "Text" and its NUL.
        char name[8];
        std::uint32_t length = sizeof name;
        size = static_cast<std::uint32_t>(data.size());
        ASSERT_EQ(service().enumValue(key, 0, name, &length, &type, data.data(), &size), Result::Success) << c.why;
        EXPECT_EQ(data.substr(0, size), c.text) << c.why;

        reg::KeyInfo info;
        ASSERT_EQ(service().queryInfoKey(key, &info), Result::Success) << c.why;
        // maxValueLen is two bytes per unit kept, not the bytes written. For example, kCapitalE +
        // "t" + kSmallE + NUL is 6 bytes but 4 units, so 8, and the lines case is 6 bytes but 5
        // units, so 10.
        EXPECT_EQ(info.maxValueLen, 2 * c.units) << c.why;
    }
}

}  // namespace
