// A second process on a hive, driven by the hive tests:
//   hive_peer PATH rewrite COUNT   rewrites the FasTree tree COUNT times, one accessor a pass
//   hive_peer PATH verify COUNT    reads the whole tree COUNT times, one accessor a pass
//   hive_peer PATH forever         rewrites until killed
//   hive_peer PATH hold            writes FasTest\Gen = 2, says "ready", commits at a line on stdin
// rewrite and verify end with "errors N inconsistent M kept out K"; the exit status
// is 0 when N and M are 0 and not every pass was kept out.

#include "registry/SqliteHive.h"
#include "registry/TRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

using reg::Result;

namespace {

constexpr int kRecords = 10;
constexpr int kValues = 8;

void rewrite(reg::Service& hive, std::int32_t generation)
{
    TRegistry registry(hive);
    if (registry.KeyExists("FasTree"))
        registry.DeleteKey("FasTree");
    registry.CreateKey("FasTree");
    for (int record = 0; record < kRecords; ++record) {
        registry.OpenKey("\\FasTree\\Rec" + std::to_string(record), true);
        for (int value = 0; value < kValues; ++value)
            registry.WriteInteger("V" + std::to_string(value), generation);
        registry.CloseKey();
    }
    registry.Commit();
}

// True when one pass saw every value of one generation, or no tree at all.
bool verify(reg::Service& hive)
{
    TRegistry registry(hive, reg::kRead);
    if (!registry.KeyExists("FasTree"))
        return true;
    std::int32_t generation = 0;
    for (int record = 0; record < kRecords; ++record) {
        if (!registry.OpenKeyReadOnly("\\FasTree\\Rec" + std::to_string(record)))
            return false;
        for (int value = 0; value < kValues; ++value) {
            const std::int32_t read = registry.ReadInteger("V" + std::to_string(value));
            if (record == 0 && value == 0)
                generation = read;
            else if (read != generation)
                return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: hive_peer PATH rewrite|verify|forever|hold [COUNT]\n";
        return 2;
    }
    reg::SqliteHive hive(argv[1]);
    const std::string mode = argv[2];
    const int count = argc > 3 ? std::atoi(argv[3]) : 0;
    const auto base = static_cast<std::int32_t>(::getpid()) * 1000;

    if (mode == "hold") {
        TRegistry registry(hive);
        registry.OpenKey("FasTest", true);
        registry.WriteInteger("Gen", 2);
        std::cout << "ready" << std::endl;
        std::string line;
        std::getline(std::cin, line);
        registry.Commit();
        return 0;
    }
    if (mode == "forever") {
        for (std::int32_t generation = base;; ++generation) {
            try {
                rewrite(hive, generation);
            } catch (const ERegistryException&) {
            }
        }
    }

    // A pass first takes the store as its accessor would. Another process
    // may keep it longer than the wait allows, on a loaded machine above
    // all; such a pass is counted apart and not run. Once the pass holds
    // the store, any error is a fault, and so is any mixed view.
    int errors = 0;
    int inconsistent = 0;
    int kept = 0;
    const reg::BatchMode batch = mode == "rewrite" ? reg::BatchMode::Write : reg::BatchMode::Read;
    for (int pass = 0; pass < count; ++pass) {
        const Result begun = hive.beginBatch(batch);
        if (begun == Result::Busy) {
            ++kept;
            continue;
        }
        try {
            if (begun != Result::Success)
                throw ERegistryException("the store could not be taken: " + reg::describe(begun));
            if (mode == "rewrite")
                rewrite(hive, base + pass);
            else if (!verify(hive))
                ++inconsistent;
        } catch (const ERegistryException& e) {
            if (errors++ == 0)
                std::cout << "first error: " << e.what() << "\n";
        }
        if (begun == Result::Success && hive.endBatch() != Result::Success && errors++ == 0)
            std::cout << "first error: the pass's batch did not end\n";
    }
    std::cout << "errors " << errors << " inconsistent " << inconsistent << " kept out " << kept << std::endl;
    return errors == 0 && inconsistent == 0 && kept < count ? 0 : 1;
}
