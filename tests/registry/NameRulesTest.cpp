// What the platform's narrow calls do with the names, paths and buffers they
// are given, before the store is asked anything. Limits are in UTF-16 units:
// "é" is two bytes of UTF-8 and one unit, so a limit counted in bytes would
// show.

#include "registry/NameRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using reg::Result;

namespace {

// `count` times "é".
std::string accents(std::size_t count)
{
    std::string repeated;
    for (std::size_t i = 0; i < count; ++i)
        repeated += "\xC3\xA9";
    return repeated;
}

// Doubled and trailing backslashes add no names, and a leading one makes the
// path absolute. The path's length is checked apart from its names': a path
// of names within their limit may be too long, and is refused first. A NUL
// ends the path, and what follows it is never looked at.
TEST(NameRules, PathsAreMeasuredAndSplitIntoNames)
{
    const struct {
        const char* why;
        std::string path;
        bool tooLong;
        Result split;
        std::vector<std::string> names;  // when it splits
    } cases[] = {
        {"empty", "", false, Result::Success, {}},
        {"a leading backslash", "\\FasTest", false, Result::BadPathname, {}},
        {"doubled and trailing backslashes", "FasTest\\\\Record\\", false, Result::Success, {"FasTest", "Record"}},
        {"a name of 255 characters", accents(255), false, Result::Success, {accents(255)}},
        {"a name of 256 characters", accents(256), false, Result::InvalidParameter, {}},
        {"a path of 260 characters", "FasTest\\" + accents(252), false, Result::Success, {"FasTest", accents(252)}},
        {"a path of 261 characters", "FasTest\\" + accents(253), true, Result::Success, {"FasTest", accents(253)}},
        {"a NUL ends the path", std::string("FasTest\0\\", 9) + accents(300), false, Result::Success, {"FasTest"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reg::pathTooLong(c.path), c.tooLong) << c.why;
        std::vector<std::string_view> names;
        EXPECT_EQ(reg::splitPath(c.path, names), c.split) << c.why;
        if (c.split == Result::Success) {
            EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), c.names) << c.why;
        }
    }

    EXPECT_FALSE(reg::valueNameTooLong(accents(16383)));
    EXPECT_TRUE(reg::valueNameTooLong(accents(16384)));
    EXPECT_FALSE(reg::valueNameTooLong(accents(16383) + '\0' + accents(1)));
}

// An enumeration's name and a value's data go into the caller's buffer only
// whole. A name needs room for its NUL too and its length is left alone when
// it does not fit; data that does not fit reports its size.
TEST(NameRules, BuffersTakeOnlyWhatFitsWholeAndDataReportsItsSize)
{
    const std::string text = "\xC3\xA9t\xC3\xA9";  // été: five bytes
    enum class Copy { Name, Data };
    const struct {
        const char* why;
        Copy copy;
        bool buffer;
        std::optional<std::uint32_t> length;  // none: no pointer to it
        Result result;
        std::optional<std::uint32_t> reported;
    } cases[] = {
        {"a name without a length", Copy::Name, true, std::nullopt, Result::InvalidParameter, std::nullopt},
        {"a name without a buffer", Copy::Name, false, 64, Result::MoreData, 64},
        {"a name without room for its NUL", Copy::Name, true, 5, Result::MoreData, 5},
        {"a name that fits exactly, counted in bytes", Copy::Name, true, 6, Result::Success, 5},
        {"data without a size", Copy::Data, true, std::nullopt, Result::InvalidParameter, std::nullopt},
        {"neither data nor a size", Copy::Data, false, std::nullopt, Result::Success, std::nullopt},
        {"no data asks for the size", Copy::Data, false, 0, Result::Success, 5},
        {"data in too small a buffer", Copy::Data, true, 4, Result::MoreData, 5},
        {"data that fits exactly", Copy::Data, true, 5, Result::Success, 5},
    };
    for (const auto& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        char* target = c.buffer ? buffer : nullptr;
        std::uint32_t length = c.length.value_or(0);
        std::uint32_t* lengthOrNull = c.length ? &length : nullptr;
        const Result result = c.copy == Copy::Name ? reg::copyName(text, target, lengthOrNull)
                                                   : reg::copyData(text.data(), static_cast<std::uint32_t>(text.size()),
                                                                   target, lengthOrNull);
        EXPECT_EQ(result, c.result) << c.why;
        if (c.reported) {
            EXPECT_EQ(length, *c.reported) << c.why;
        }
        const std::string copied = c.copy == Copy::Name ? text + '\0' : text;
        if (result == Result::Success && c.buffer) {
            EXPECT_EQ(std::string(buffer, copied.size() + 1), copied + '#') << c.why;
        }
    }
}

}  // namespace
