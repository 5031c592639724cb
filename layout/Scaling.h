#pragma once

#include <cstdint>
#include <optional>

namespace layout {

// The proportional scalings of re-layout. Each multiplies first and divides
// last, truncating toward zero; products are taken in 64 bits, and a result
// beyond 32 bits is clamped to the nearest 32-bit value. A divisor of 0 gives
// no value: the caller leaves what it would have assigned unchanged.

// current * value / reference: horizontal values by width, vertical by height.
std::optional<std::int32_t> Scale(std::int32_t current, std::int32_t value, std::int32_t reference);

// H * (P * h / P0) / H0, the inner quotient taken first.
std::optional<std::int32_t> ScaleFont(std::int32_t height, std::int32_t pixelsPerInch, std::int32_t fontHeight,
                                      std::int32_t refPixelsPerInch, std::int32_t refHeight);

}  // namespace layout
