/*
 * Scales stored layout values by the window's current size over a reference size, working in 64
 * bits and clamping the result back to 32; ScaleFont chains two such scalings.
 */
#include "layout/Scaling.h"

#include <algorithm>
#include <limits>

namespace layout {

namespace {

// Saturates instead of wrapping, so a quotient above INT32_MAX becomes INT32_MAX.
std::int32_t clamp32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::optional<std::int32_t> Scale(std::int32_t current, std::int32_t value, std::int32_t reference)
{
    if (reference == 0)
        return std::nullopt;
    // Two 32-bit factors fit in 64 bits; only INT64_MIN / -1 could overflow,
    // and no 32-bit product reaches INT64_MIN.
    return clamp32(static_cast<std::int64_t>(current) * value / reference);
}

std::optional<std::int32_t> ScaleFont(std::int32_t height, std::int32_t pixelsPerInch, std::int32_t fontHeight,
                                      std::int32_t refPixelsPerInch, std::int32_t refHeight)
{
    // The inner quotient is truncated before the height scaling. For example, P=144, h=10 and
    // P0=96 give 15; H=600 and H0=400 then give 22, not 22.5.
    const auto inner = Scale(pixelsPerInch, fontHeight, refPixelsPerInch);
    if (!inner)
        return std::nullopt;
    return Scale(height, *inner, refHeight);
}

}  // namespace layout
