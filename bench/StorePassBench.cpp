// Times the store's share of a re-layout pass on one store, without a
// benchmark library, so that the same program builds natively (SQLite hive,
// on a file or in memory) and for Windows (the system registry, under Wine):
//   store_pass_bench [memory|map] [PASSES]
// prints one line of JSON with the median and the 10th and 90th percentiles
// of a pass in microseconds. `map` makes the same opens and reads in plain
// in-memory maps: the floor of any store.

#include "bench/StorePass.h"
#include "registry/TRegistry.h"

#ifdef _WIN32
#include "registry/Win32Registry.h"
#else
#include "registry/SqliteHive.h"
#include <filesystem>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times `passes` runs of `pass` after a warm-up and prints the line of JSON.
template <typename Pass>
void measure(const char* store, int passes, Pass pass)
{
    std::int64_t sum = 0;
    int reads = 0;
    for (int i = 0; i < std::min(passes, 50); ++i)
        reads = pass(sum);
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(passes));
    for (int i = 0; i < passes; ++i) {
        const auto start = std::chrono::steady_clock::now();
        reads = pass(sum);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    auto at = [&](double fraction) { return times[static_cast<std::size_t>(fraction * (times.size() - 1))]; };
    std::printf("{\"store\": \"%s\", \"passes\": %d, \"reads\": %d, \"median_us\": %.3f, \"p10_us\": %.3f, "
                "\"p90_us\": %.3f, \"check\": %lld}\n",
                store, passes, reads, at(0.5), at(0.1), at(0.9), static_cast<long long>(sum % 1000));
}

}  // namespace

int main(int argc, char** argv)
{
    bool memory = false;
    bool map = false;
    int passes = 2000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "memory")
            memory = true;
        else if (arg == "map")
            map = true;
        else
            passes = std::max(1, std::atoi(argv[i]));
    }
    if (map) {
        const bench::RecordMap records = bench::recordMap();
        measure("plain map", passes, [&](std::int64_t& sum) { return bench::readPass(records, sum); });
        return 0;
    }

#ifdef _WIN32
    const char* store = "system registry";
    auto service = std::make_unique<reg::Win32Registry>();
    (void)memory;
#else
    char folder[] = "/tmp/fas-bench-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const char* store = memory ? "in-memory hive" : "hive file";
    auto service = std::make_unique<reg::SqliteHive>(memory ? reg::SqliteHive::kInMemory
                                                            : std::string(folder) + "/registry.db");
#endif
    bench::writeTree(*service);
    measure(store, passes, [&](std::int64_t& sum) { return bench::readPass(*service, sum); });
    TRegistry(*service).DeleteKey("FormAutoSize");
#ifndef _WIN32
    service.reset();
    std::filesystem::remove_all(folder);
#endif
    return 0;
}
