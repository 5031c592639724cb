/*
 * Keeps the run's folder in a file-local string, so benchmarkFolder returns an empty string until
 * runWindowBenchmarks has made it.
 */
#include "bench/WindowBenchMain.h"

#include "registry/RegistryService.h"
#include "registry/SqliteHive.h"
#include "toolkit/TApplication.h"
#include "tests/support/PinnedScreen.h"
#include "toolkit/TScreen.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {
std::string folderPath;
}

const std::string& benchmarkFolder() { return folderPath; }

int runWindowBenchmarks(int argc, char** argv)
{
    // mkdtemp rewrites the XXXXXX in place, so the array must be writable; on failure nothing is
    // set up.
    char folder[] = "/tmp/fas-bench-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    folderPath = folder;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_RUNTIME_DIR", folder, 1);
    reg::setUserRegistry(std::make_unique<reg::SqliteHive>(std::string(folder) + "/registry.db"));
    TScreen::Pin(std::make_unique<TPinnedScreen>());

    benchmark::Initialize(&argc, argv);
    int status = 0;
    {
        // The application lives in its own scope so it is gone before the user registry is cleared
        // and the folder removed.
        TApplication application;
        application.SetErrorPresenter([&](const std::string&, const std::string& message) {
            std::fprintf(stderr, "error during the benchmark: %s\n", message.c_str());
            status = 1;
        });
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    reg::setUserRegistry(nullptr);
    std::filesystem::remove_all(folder);
    return status;
}
