// The store's share of one re-layout pass: one read-only accessor and the 69
// reads over ten records and two subkeys that a pass of the sample window
// makes, on the hive file and on an in-memory hive.

#include "registry/SqliteHive.h"
#include "bench/StorePass.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void runPasses(benchmark::State& state, reg::Service& hive)
{
    bench::writeTree(hive);
    std::int64_t sum = 0;
    int reads = 0;
    for (auto _ : state) {
        reads = bench::readPass(hive, sum);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["reads"] = reads;
}

void BM_PassReadsOnHiveFile(benchmark::State& state)
{
    char folder[] = "/tmp/fas-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/registry.db";
    {
        reg::SqliteHive hive(path);
        runPasses(state, hive);
    }
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

void BM_PassReadsOnMemoryHive(benchmark::State& state)
{
    reg::SqliteHive hive(reg::SqliteHive::kInMemory);
    runPasses(state, hive);
}

}  // namespace

BENCHMARK(BM_PassReadsOnHiveFile)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PassReadsOnMemoryHive)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
