#pragma once

// The store's share of one re-layout pass of the sample window, shared by the
// benchmarks: the record tree as capture writes it, and the read sequence of
// a pass (one read-only accessor, 69 reads over ten records and two subkeys,
// with its opens and closes).

#include "registry/RegistryService.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Deletes and writes the sample window's record tree.
void writeTree(reg::Service& hive);

// The paths of the keys a pass opens, below the root, in its order.
std::vector<std::string> recordPaths();

// One pass's reads; returns how many values it read. `sum` keeps the reads
// from being optimised away.
int readPass(reg::Service& hive, std::int64_t& sum);

// The same records in plain maps, by key path and value name: the floor
// that any store's pass is measured against.
using RecordMap = std::map<std::string, std::map<std::string, std::int32_t>>;
RecordMap recordMap();

// The same pass's opens and reads as look-ups in those maps.
int readPass(const RecordMap& records, std::int64_t& sum);

}  // namespace bench
