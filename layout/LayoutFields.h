#pragma once

#include "toolkit/TObject.h"

#include <cstdint>
#include <string>

namespace layout {

// The fields a window keeps for its layout: the store key name, the answer of
// the latest property probe, and the reference geometry taken at creation.
struct LayoutFields {
    std::string& KeyName;
    const TPropInfo*& PropInfo;
    std::int32_t& RefWidth;
    std::int32_t& RefHeight;
    std::int32_t& RefPixelsPerInch;
};

}  // namespace layout
