// Fuzzes the registry tool's import parser: any input is read or refused
// with a RegFileError, never a crash; and what is read, when the writer
// takes it, is written out and read back exactly as the first reading had
// it, so that an export and an import keep every name and byte.

#include "tools/RegFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Where two readings differ, or an empty text when they do not.
std::string difference(const regtool::RegFile& a, const regtool::RegFile& b)
{
    if (a.Keys.size() != b.Keys.size())
        return "the number of keys";
    for (std::size_t i = 0; i < a.Keys.size(); ++i) {
        const auto& x = a.Keys[i];
        const auto& y = b.Keys[i];
        const std::string key = "key " + std::to_string(i) + " (line " + std::to_string(x.Line) + ")";
        if (x.Path != y.Path)
            return key + ": its path";
        if (x.Remove != y.Remove || x.Values.size() != y.Values.size())
            return key + ": its deletion or its number of values";
        for (std::size_t j = 0; j < x.Values.size(); ++j) {
            const auto& v = x.Values[j];
            const auto& w = y.Values[j];
            const std::string value = key + ", value " + std::to_string(j) + " (line " + std::to_string(v.Line) + ")";
            if (v.Name != w.Name)
                return value + ": its name";
            if (v.Type != w.Type || v.Data != w.Data || v.Remove != w.Remove)
                return value + ": its type, data or deletion";
        }
    }
    return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    regtool::RegFile file;
    try {
        file = regtool::ParseRegFile(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const regtool::RegFileError&) {
        return 0;
    }
    std::string written;
    try {
        written = regtool::WriteRegFile(file);
    } catch (const regtool::RegWriteError&) {
        return 0;
    }
    regtool::RegFile again;
    try {
        again = regtool::ParseRegFile(written);
    } catch (const regtool::RegFileError& error) {
        std::fprintf(stderr, "the writer's own file was refused at line %d: %s\n", error.Line(), error.what());
        std::abort();
    }
    if (const std::string where = difference(file, again); !where.empty()) {
        std::fprintf(stderr, "written and read back, %s changed\n", where.c_str());
        std::abort();
    }
    return 0;
}
