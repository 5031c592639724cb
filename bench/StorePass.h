#pragma once

// The store's share of one re-layout pass of the sample window, shared by the
// benchmarks: the record tree as capture writes it, and the read sequence of
// a pass (one read-only accessor, 69 reads over ten records and two subkeys,
// with its opens and closes).

#include "RegistryService.h"

#include <cstdint>

namespace bench {

// Deletes and writes the sample window's record tree.
void writeTree(reg::Service& hive);

// One pass's reads; returns how many values it read. `sum` keeps the reads
// from being optimised away.
int readPass(reg::Service& hive, std::int64_t& sum);

}  // namespace bench
