// Times the store's share of a re-layout pass on one store, without a
// benchmark library, so that the same program builds natively (SQLite hive,
// on a file or in memory) and for Windows (the system registry, under Wine):
//   store_pass_bench [memory|map|sqlite|crowded KEYS] [PASSES]
// prints one line of JSON with the median and the 10th and 90th percentiles
// of a pass in microseconds. `crowded` puts KEYS keys beside the records, in
// the hive file, and has another connection write one value before each
// pass, as the registry tool or another copy of the program would: what a
// pass costs then must not grow with the rest of the hive. `map` makes the same opens and reads in plain
// in-memory maps: the floor of any store. `sqlite` reads the same rows of
// the hive file with bare SQLite statements, in one read transaction and
// with no work of the hive's own: the floor of a store kept in that file.

#include "bench/StorePass.h"
#include "registry/TRegistry.h"

#ifdef _WIN32
#include "registry/Win32Registry.h"
#else
#include "registry/NameFold.h"
#include "registry/SqliteHive.h"
#include <filesystem>
#include <sqlite3.h>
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

// Times `passes` runs of `pass` after a warm-up and prints the line of JSON;
// `before` runs ahead of each pass, untimed.
template <typename Pass, typename Before = void (*)()>
void measure(const char* store, int passes, Pass pass, Before before = [] {})
{
    std::int64_t sum = 0;
    int reads = 0;
    for (int i = 0; i < std::min(passes, 50); ++i) {
        before();
        reads = pass(sum);
    }
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(passes));
    for (int i = 0; i < passes; ++i) {
        before();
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

#ifndef _WIN32
// The pass's rows as bare statements read them: each record's key found by
// its parent and fold, then all of its values, as the hive's reading batch
// does, in one transaction. Returns how many values it read.
class BareSqlitePass {
public:
    explicit BareSqlitePass(const std::string& path)
    {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(db_, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2", -1, &child_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT fold, type, data FROM vals WHERE key = ?1", -1, &values_, nullptr);
        for (const std::string& key : bench::recordPaths()) {
            std::vector<std::string> folds;
            for (std::size_t start = 0; start <= key.size();) {
                const std::size_t end = std::min(key.find('\\', start), key.size());
                folds.push_back(reg::foldName(key.substr(start, end - start)));
                start = end + 1;
            }
            paths_.push_back(std::move(folds));
        }
    }
    ~BareSqlitePass()
    {
        sqlite3_finalize(child_);
        sqlite3_finalize(values_);
        sqlite3_close(db_);
    }
    BareSqlitePass(const BareSqlitePass&) = delete;
    BareSqlitePass& operator=(const BareSqlitePass&) = delete;

    int operator()(std::int64_t& sum)
    {
        int reads = 0;
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        // The keys of the path walked last, so that a shared beginning is
        // looked up once a pass, as the hive's batch does.
        std::vector<std::string> walked;
        std::vector<sqlite3_int64> ids{1};
        for (const auto& folds : paths_) {
            std::size_t same = 0;
            while (same < walked.size() && same < folds.size() && walked[same] == folds[same])
                ++same;
            ids.resize(same + 1);
            for (std::size_t i = same; i < folds.size(); ++i) {
                const std::string& fold = folds[i];
                sqlite3_bind_int64(child_, 1, ids.back());
                sqlite3_bind_text(child_, 2, fold.data(), static_cast<int>(fold.size()), SQLITE_STATIC);
                ids.push_back(sqlite3_step(child_) == SQLITE_ROW ? sqlite3_column_int64(child_, 0) : 0);
                sqlite3_reset(child_);
            }
            walked = folds;
            sqlite3_bind_int64(values_, 1, ids.back());
            while (sqlite3_step(values_) == SQLITE_ROW) {
                sum += sqlite3_column_bytes(values_, 0) + sqlite3_column_int64(values_, 1) +
                       sqlite3_column_bytes(values_, 2);
                ++reads;
            }
            sqlite3_reset(values_);
        }
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        return reads;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* child_ = nullptr;
    sqlite3_stmt* values_ = nullptr;
    std::vector<std::vector<std::string>> paths_;
};

// Puts `count` keys beneath a key of their own beside the records, in one
// statement: the bench needs the rows, not the calls that would make them.
void crowd(reg::Service& hive, const std::string& path, long long count)
{
    TRegistry(hive).CreateKey("Elsewhere");
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::string sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            std::to_string(count) +
                            ") INSERT INTO keys(parent, name, fold, written) SELECT (SELECT id FROM keys WHERE "
                            "parent = 1 AND fold = '" +
                            reg::foldName("Elsewhere") + "'), i, i, 0 FROM n";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "store_pass_bench: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    bool memory = false;
    bool map = false;
    bool bare = false;
    long long crowded = 0;
    int passes = 2000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "crowded" && i + 1 < argc)
            crowded = std::max(1LL, std::atoll(argv[++i]));
        else if (arg == "memory")
            memory = true;
        else if (arg == "map")
            map = true;
        else if (arg == "sqlite")
            bare = true;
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
    (void)bare;
    (void)crowded;
#else
    char folder[] = "/tmp/fas-bench-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const char* store = memory ? "in-memory hive" : "hive file";
    auto service = std::make_unique<reg::SqliteHive>(memory ? reg::SqliteHive::kInMemory
                                                            : std::string(folder) + "/registry.db");
#endif
    bench::writeTree(*service);
#ifndef _WIN32
    if (crowded && !memory) {
        const std::string path = std::string(folder) + "/registry.db";
        crowd(*service, path, crowded);
        reg::SqliteHive other(path);
        std::uint32_t written = 0;
        measure("hive file, crowded, written by another", passes,
                [&](std::int64_t& sum) { return bench::readPass(*service, sum); },
                [&] {
                    TRegistry writer(other);
                    writer.OpenKey("Elsewhere", false);
                    writer.WriteInteger("Written", static_cast<std::int32_t>(++written));
                });
    } else if (bare && !memory) {
        // The hive's own connection stays open, as it would in the program.
        BareSqlitePass pass(std::string(folder) + "/registry.db");
        measure("bare SQLite", passes, [&](std::int64_t& sum) { return pass(sum); });
    } else
#endif
        measure(store, passes, [&](std::int64_t& sum) { return bench::readPass(*service, sum); });
    TRegistry(*service).DeleteKey("FormAutoSize");
#ifndef _WIN32
    service.reset();
    std::filesystem::remove_all(folder);
#endif
    return 0;
}
