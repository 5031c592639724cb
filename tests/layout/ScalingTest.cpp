// The proportional scalings of re-layout on their own: truncation toward
// zero, 64-bit products clamped to 32 bits, the font's inner quotient taken
// first, and no value for a reference of 0.

#include "layout/Scaling.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>

namespace {

using layout::Scale;
using layout::ScaleFont;

TEST(Scaling, ScaleMultipliesFirstAndTruncatesTowardZero)
{
    struct Case {
        const char* what;
        std::int32_t current, value, reference;
        std::optional<std::int32_t> expected;
    };
    const Case cases[] = {
        {"at the reference", 800, 64, 800, 64},
        {"half, truncated", 400, 129, 800, 64},
        {"a negative value truncated up, not floored", 400, -19, 800, -9},
        {"a negative current truncated up", -400, 19, 800, -9},
        {"a negative reference", 400, 64, -800, -32},
        {"multiplied before dividing", 3, 1, 2, 1},
        {"a product beyond 32 bits", 100000, 100000, 100000, 100000},
        {"clamped to the largest", INT_MAX, INT_MAX, 1, INT_MAX},
        {"clamped to the smallest", INT_MIN, INT_MAX, 1, INT_MIN},
        {"the smallest negated, clamped", INT_MIN, -1, 1, INT_MAX},
        {"the smallest by a reference of -1, clamped", INT_MIN, 1, -1, INT_MAX},
        {"a value of 0 is a value", 800, 0, 800, 0},
        {"a reference of 0 gives none", 800, 64, 0, std::nullopt},
        {"a reference of 0 gives none, whatever the rest", 0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scale(c.current, c.value, c.reference), c.expected) << c.what;
}

TEST(Scaling, ScaleFontTakesTheInnerQuotientFirst)
{
    struct Case {
        const char* what;
        std::int32_t height, pixelsPerInch, fontHeight, refPixelsPerInch, refHeight;
        std::optional<std::int32_t> expected;
    };
    const Case cases[] = {
        {"at the references", 600, 96, -16, 96, 600, -16},
        {"half the height", 300, 96, -19, 96, 600, -9},
        // 95 * -1 / 96 is 0 before the height is applied; in one go it would be -1.
        {"the inner quotient truncated to 0", 1200, 95, -1, 96, 600, 0},
        // 100 * -19 / 96 = -19 (not -19.79), then doubled; in one go it would be -39.
        {"the inner quotient truncated, then scaled", 1200, 100, -19, 96, 600, -38},
        {"more pixels per inch", 600, 120, -16, 96, 600, -20},
        {"a positive height", 1200, 100, 19, 96, 600, 38},
        // The inner quotient is itself a 32-bit value: clamped before it is halved.
        {"the inner quotient clamped", 1, INT_MAX, 2, 1, 2, INT_MAX / 2},
        {"the whole clamped", INT_MAX, INT_MAX, INT_MAX, 1, 1, INT_MAX},
        {"a height of 0 is a value", 0, 96, -16, 96, 600, 0},
        {"no reference pixels per inch", 600, 96, -16, 0, 600, std::nullopt},
        {"no reference height", 600, 96, -16, 96, 0, std::nullopt},
        {"neither reference", 600, 96, -16, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleFont(c.height, c.pixelsPerInch, c.fontHeight, c.refPixelsPerInch, c.refHeight), c.expected)
            << c.what;
    }
}

}  // namespace
