#pragma once

// Where an enumeration through one handle of the SQLite hive stands.
// Internal to the SQLite store.

#include <cstdint>
#include <string>

namespace reg::hive {

// Where an enumeration through one handle last stood: the index it gave
// and that row's fold, while the store is as it was then. Asked for the
// same index or the next, the hive seeks from that fold, so a whole
// enumeration reads each row once instead of counting past all the
// rows before it at every index.
struct Cursor {
    bool valid = false;
    std::uint32_t index = 0;
    std::string fold;
    std::uint64_t generation = 0;
    std::int64_t dataVersion = 0;
};

}  // namespace reg::hive
