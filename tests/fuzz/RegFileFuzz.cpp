// Fuzzes the registry tool's import parser: any input is read or refused
// with a RegFileError, never a crash; and what is read, written out again and
// read back, is a fixed point after one round.

#include "RegFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool same(const regtool::RegFile& a, const regtool::RegFile& b)
{
    if (a.Keys.size() != b.Keys.size())
        return false;
    for (std::size_t i = 0; i < a.Keys.size(); ++i) {
        const auto& x = a.Keys[i];
        const auto& y = b.Keys[i];
        if (x.Path != y.Path || x.Remove != y.Remove || x.Values.size() != y.Values.size())
            return false;
        for (std::size_t j = 0; j < x.Values.size(); ++j) {
            const auto& v = x.Values[j];
            const auto& w = y.Values[j];
            if (v.Name != w.Name || v.Type != w.Type || v.Data != w.Data || v.Remove != w.Remove)
                return false;
        }
    }
    return true;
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
    const regtool::RegFile once = regtool::ParseRegFile(regtool::WriteRegFile(file));
    const regtool::RegFile twice = regtool::ParseRegFile(regtool::WriteRegFile(once));
    if (!same(once, twice)) {
        std::fprintf(stderr, "writing and reading back is not a fixed point\n");
        std::abort();
    }
    return 0;
}
