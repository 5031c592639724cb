// How the store's walks grow with the tree: the registry tool's export of
// 1,000, 10,000 and 100,000 keys, its listing of one key with 30,000 values,
// and capture at start-up over an old tree of 30,000 stale records, which it
// deletes before writing the window's own. Each works on a hive file, as
// the program does; the trees are built outside the timing. bench/run.py
// asks for the repetitions (and, when quick, only the smallest export).

#include "tools/RegTool.h"
#include "registry/SqliteHive.h"
#include "toolkit/TApplication.h"
#include "app/TForm1.h"
#include "registry/TRegistry.h"
#include "toolkit/TScreen.h"
#include "bench/WindowBenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

namespace {


// count records beneath FormAutoSize, each with one value, written in one pass.
void writeRecords(reg::Service& hive, int count)
{
    TRegistry registry(hive);
    for (int i = 0; i < count; ++i) {
        registry.OpenKey("\\FormAutoSize\\Stale" + std::to_string(i), true);
        registry.WriteInteger("Top", i);
    }
    registry.Commit();
}

int runTool(reg::Service& hive, const std::vector<std::string>& args)
{
    std::istringstream in;
    std::ostringstream out, err;
    const int status = regtool::RunRegTool(args, hive, {in, out, err, false});
    if (status != 0)
        std::fprintf(stderr, "%s", err.str().c_str());
    return status;
}

void BM_ExportKeys(benchmark::State& state)
{
    const std::string path = benchmarkFolder() + "/export-" + std::to_string(state.range(0)) + ".db";
    reg::SqliteHive hive(path);
    writeRecords(hive, static_cast<int>(state.range(0)));
    const std::string file = benchmarkFolder() + "/export.reg";
    for (auto _ : state) {
        if (runTool(hive, {"export", "HKCU\\FormAutoSize", file, "/y"}) != 0)
            state.SkipWithError("export failed");
    }
    state.counters["keys"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ExportKeys)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_QueryValues(benchmark::State& state)
{
    reg::SqliteHive hive(benchmarkFolder() + "/values.db");
    {
        TRegistry registry(hive);
        registry.OpenKey("FormAutoSize", true);
        for (int i = 0; i < state.range(0); ++i)
            registry.WriteInteger("Value" + std::to_string(i), i);
        registry.Commit();
    }
    for (auto _ : state) {
        if (runTool(hive, {"query", "HKCU\\FormAutoSize"}) != 0)
            state.SkipWithError("query failed");
    }
}
BENCHMARK(BM_QueryValues)->Arg(30000)->Unit(benchmark::kMillisecond);

// The process's own hive, as the program's start uses it.
void BM_CaptureOverStaleKeys(benchmark::State& state)
{
    const auto form = std::make_unique<TForm1>(nullptr);
    form->AfterConstruction();
    for (auto _ : state) {
        state.PauseTiming();
        writeRecords(reg::userRegistry(), static_cast<int>(state.range(0)));
        state.ResumeTiming();
        form->FormCreate(form.get());
    }
}
BENCHMARK(BM_CaptureOverStaleKeys)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runWindowBenchmarks(argc, argv); }
