// Generates a random sequence of registry calls from a seed, runs it against
// this build's registry service and prints a transcript of every result and
// output. Built natively it runs on the SQLite hive; built for Windows it
// runs on the system's registry calls. The two transcripts of one seed must
// be identical.
//
//   registry_replay SEED [COUNT]
//
// Everything happens beneath HKEY_CURRENT_USER\FasReplay, which is made empty
// first and removed afterwards. Handle values never appear in the transcript,
// and a closed handle is never used again (the system may give its value to
// the next key opened).
//
// Names and text are UTF-8. The Windows service hands them to the system's
// wide calls as UTF-16, so the Windows build runs in the system's own code
// page: a call that went through the code page would show here. Wine takes
// a key name of 256 characters, which the service refuses as Microsoft's
// "Registry element size limits" and the hive do. A known difference, which
// the generator steers round: Wine enumerates in UTF-16 order and the hive
// in code-point order; they differ between characters beyond the Basic
// Multilingual Plane and those from U+E000 up, and for bytes that are not
// UTF-8, which the service gives the system as U+DC80 to U+DCFF. So the
// names hold none of those from U+E000 up and are well-formed UTF-8; text,
// which is not enumerated, holds such bytes too. Microsoft documents no
// order for enumeration.

#include "registry/NameFold.h"
#include "registry/RegistryService.h"
#include "registry/TRegistry.h"

#ifdef _WIN32
#include "registry/Win32Registry.h"
#else
#include "registry/SqliteHive.h"
#include <filesystem>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using reg::Key;
using reg::Result;
using reg::Type;

// splitmix64: the same numbers from the same seed with any compiler.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
    bool chance(std::uint32_t percent) { return below(100) < percent; }
    template <typename T>
    const T& pick(const std::vector<T>& items) { return items[below(static_cast<std::uint32_t>(items.size()))]; }

private:
    std::uint64_t state_;
};

std::string repeated(std::string_view text, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// Letters whose case folds (É and é, Σ and σ), letters that only look like
// a pair (the Kelvin sign and k, ẞ and ß, İ and i, final ς and σ), text the
// platform does not fold (CJK, a character beyond the Basic Multilingual
// Plane), and names at the limits in characters, whose bytes are more.
const std::vector<std::string> kKeyNames = {
    "a", "A", "b", "B", "ab", "aB", "Ab", "Key1", "KEY1", "key1", "c d", "x.y", "_u", "[z]",
    std::string(255, 'k'), std::string(256, 'k'),
    "\xC3\x89", "\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89",        // É é été ÉTÉ
    "\xCE\xA3", "\xCF\x83", "\xCF\x82",                                   // Σ σ ς
    "\xE2\x84\xAA", "k", "\xE1\xBA\x9E", "\xC3\x9F", "\xC4\xB0", "i",       // K k ẞ ß İ i
    "\xE8\xA1\xA8", "\xF0\x9F\x98\x80", "x\xF0\x9F\x98\x80",                // 表 😀 x😀
    repeated("\xC3\xA9", 255), repeated("\xE2\x82\xAC", 100),               // 255 é, 100 €
};

// A null view beside the empty name: both are the default value.
const std::vector<std::string_view> kValueNames = {
    std::string_view(), "", "v", "V", "Top", "TOP", "top", "Width0", "a b", "_x", "[y]",
    "\xC3\x89", "\xC3\xA9", "\xCE\xA3", "\xCF\x82", "\xE2\x84\xAA", "\xE8\xA1\xA8\xF0\x9F\x98\x80",
};

// Long value names, kept alive here for the views above to use.
const std::string kLongValueNames[] = {std::string(300, 'n'), std::string(16383, 'n'), std::string(16384, 'n'),
                                       repeated("\xC3\xA9", 16383), repeated("\xC3\xA9", 16384)};

const std::vector<std::string_view>& valueNames()
{
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> all = kValueNames;
        for (const std::string& name : kLongValueNames)
            all.push_back(name);
        return all;
    }();
    return names;
}

const std::vector<reg::Access> kAccess = {
    reg::kAllAccess, reg::kRead, reg::kWrite, reg::kSetValue, reg::kQueryValue, reg::kEnumerateSubKeys,
    reg::kRead | reg::kSetValue,
};

const std::vector<Type> kTypes = {
    Type::DWord, Type::String, Type::ExpandString, Type::Binary, Type::MultiString, Type::QWord, Type::None,
    Type::DWordBigEndian,
};

bool isString(Type type)
{
    return type == Type::String || type == Type::ExpandString || type == Type::MultiString;
}

std::string hex(const unsigned char* data, std::uint32_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint32_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

std::string code(Result result) { return std::to_string(static_cast<std::int32_t>(result)); }

class Replay {
public:
    Replay(reg::Service& service, Key base, std::uint64_t seed) : service_(service), random_(seed)
    {
        slots_.push_back({base, reg::kAllAccess, true});
    }

    void run(int count)
    {
        for (int step = 0; step < count; ++step) {
            std::printf("%d ", step);
            this->step();
            std::printf("\n");
        }
    }

    void closeAll()
    {
        for (std::size_t i = 1; i < slots_.size(); ++i) {
            if (slots_[i].open)
                service_.closeKey(slots_[i].key);
        }
    }

private:
    struct Slot {
        Key key;
        reg::Access access;
        bool open;
    };

    // Every create and open adds a slot, whatever its result, and a slot that
    // is not open stands for the base: the choices then follow from the seed
    // alone, so one difference between the stores shows as one line.
    std::size_t openSlot()
    {
        const std::size_t slot = random_.below(static_cast<std::uint32_t>(slots_.size()));
        return slots_[slot].open ? slot : 0;
    }

    std::string path()
    {
        if (random_.chance(4))
            return "";
        std::string text;
        if (random_.chance(8))
            text += "\\";
        const std::uint32_t depth = 1 + random_.below(3);
        for (std::uint32_t i = 0; i < depth; ++i) {
            if (i > 0)
                text += random_.chance(8) ? "\\\\" : "\\";
            text += random_.pick(kKeyNames);
        }
        if (random_.chance(8))
            text += "\\";
        return text;
    }

    // Value data of the type: text for the string types, UTF-8 with now and
    // then a byte that is not, and bytes for the rest, in sizes odd and even.
    std::vector<unsigned char> data(Type type)
    {
        const std::uint32_t size = random_.chance(10) ? 0 : random_.below(12);
        std::vector<unsigned char> bytes;
        if (!isString(type)) {
            bytes.resize(size);
            for (auto& byte : bytes)
                byte = static_cast<unsigned char>(random_.below(256));
            return bytes;
        }
        static const std::vector<std::string> kCharacters = {
            "a", "q", "Z", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFE", "\x80"};
        while (bytes.size() < size) {
            const std::string& character =
                random_.chance(70) ? kCharacters[random_.below(3)] : random_.pick(kCharacters);
            bytes.insert(bytes.end(), character.begin(), character.end());
        }
        if (size > 0 && random_.chance(60))
            bytes.push_back(0);
        return bytes;
    }

    void printName(std::string_view name)
    {
        if (!name.data())
            std::printf("null");
        else if (reg::utf16Length(name) > 40)
            std::printf("<%zu>", reg::utf16Length(name));
        else
            std::printf("'%.*s'", static_cast<int>(name.size()), name.data());
    }

    void step()
    {
        switch (random_.below(12)) {
        case 0:
        case 1: create(); break;
        case 2: open(); break;
        case 3: close(); break;
        case 4:
        case 5: setValue(); break;
        case 6:
        case 7: queryValue(); break;
        case 8: enumKey(); break;
        case 9: enumValue(); break;
        case 10: deleteSomething(); break;
        default: queryInfo(); break;
        }
    }

    void create()
    {
        const std::size_t parent = openSlot();
        const std::string sub = path();
        const reg::Access access = random_.pick(kAccess);
        Key key = Key::Null;
        reg::Disposition disposition{};
        const Result result = service_.createKey(slots_[parent].key, sub, access, &key, &disposition);
        std::printf("create %zu ", parent);
        printName(sub);
        std::printf(" %x -> %s", access, code(result).c_str());
        if (result == Result::Success)
            std::printf(" disposition %u", static_cast<unsigned>(disposition));
        std::printf(" slot %zu", slots_.size());
        slots_.push_back({key, access, result == Result::Success});
    }

    void open()
    {
        const std::size_t parent = openSlot();
        const std::string sub = path();
        const reg::Access access = random_.pick(kAccess);
        Key key = Key::Null;
        const Result result = service_.openKey(slots_[parent].key, sub, access, &key);
        std::printf("open %zu ", parent);
        printName(sub);
        std::printf(" %x -> %s slot %zu", access, code(result).c_str(), slots_.size());
        slots_.push_back({key, access, result == Result::Success});
    }

    void close()
    {
        const std::size_t slot = openSlot();
        if (slot == 0) {
            std::printf("close none");
            return;
        }
        slots_[slot].open = false;
        const Result first = service_.closeKey(slots_[slot].key);
        std::printf("close %zu -> %s", slot, code(first).c_str());
        if (random_.chance(30))
            std::printf(" again -> %s", code(service_.closeKey(slots_[slot].key)).c_str());
    }

    void setValue()
    {
        const std::size_t slot = openSlot();
        const std::string_view name = random_.pick(valueNames());
        const Type type = random_.pick(kTypes);
        std::vector<unsigned char> bytes = data(type);
        // The platform's narrow call looks one byte past a string that lacks
        // its terminator; keep a non-NUL byte there so that both stores are
        // asked to keep exactly these bytes.
        std::vector<unsigned char> buffer = bytes;
        buffer.push_back('Z');
        const Result result = service_.setValue(slots_[slot].key, name, type, bytes.empty() ? nullptr : buffer.data(),
                                                static_cast<std::uint32_t>(bytes.size()));
        std::printf("set %zu ", slot);
        printName(name);
        std::printf(" %u %s -> %s", static_cast<unsigned>(type),
                    hex(bytes.data(), static_cast<std::uint32_t>(bytes.size())).c_str(), code(result).c_str());
    }

    void queryValue()
    {
        const std::size_t slot = openSlot();
        const std::string_view name = random_.pick(valueNames());
        std::uint32_t needed = 0;
        Type type = Type::None;
        service_.queryValue(slots_[slot].key, name, nullptr, nullptr, &needed);
        const std::uint32_t mode = random_.below(4);  // no buffer, short, exact, large
        std::vector<unsigned char> buffer(needed + 16, 0xcc);
        std::uint32_t size = mode == 1 ? (needed > 0 ? needed - 1 : 0) : mode == 2 ? needed : needed + 8;
        const Result result =
            service_.queryValue(slots_[slot].key, name, &type, mode == 0 ? nullptr : buffer.data(), &size);
        std::printf("query %zu ", slot);
        printName(name);
        std::printf(" mode %u -> %s", mode, code(result).c_str());
        if (result == Result::Success || result == Result::MoreData)
            std::printf(" type %u size %u", static_cast<unsigned>(type), size);
        if (result == Result::Success && mode != 0)
            std::printf(" data %s", hex(buffer.data(), size).c_str());
    }

    void enumKey()
    {
        const std::size_t slot = openSlot();
        const std::uint32_t index = random_.below(4);
        char name[reg::kMaxKeyNameBytes + 1];
        std::uint32_t length = random_.chance(20) ? 2 : sizeof name;
        const Result result = service_.enumKey(slots_[slot].key, index, name, &length);
        std::printf("enumkey %zu %u room %s -> %s", slot, index, length == 2 ? "2" : "all", code(result).c_str());
        if (result == Result::Success) {
            std::printf(" ");
            printName(std::string(name, length));
        }
    }

    void enumValue()
    {
        const std::size_t slot = openSlot();
        const std::uint32_t index = random_.below(4);
        char name[512];
        std::uint32_t nameLength = sizeof name;
        unsigned char data[64];
        std::uint32_t size = sizeof data;
        Type type = Type::None;
        const Result result = service_.enumValue(slots_[slot].key, index, name, &nameLength, &type, data, &size);
        std::printf("enumvalue %zu %u -> %s", slot, index, code(result).c_str());
        if (result == Result::Success) {
            std::printf(" ");
            printName(std::string(name, nameLength));
            std::printf(" type %u data %s", static_cast<unsigned>(type), hex(data, size).c_str());
        }
    }

    void deleteSomething()
    {
        const std::size_t slot = openSlot();
        if (random_.chance(50)) {
            const std::string_view name = random_.pick(valueNames());
            std::printf("delvalue %zu ", slot);
            printName(name);
            std::printf(" -> %s", code(service_.deleteValue(slots_[slot].key, name)).c_str());
            return;
        }
        std::string sub = path();
        if (sub.empty() || sub == "\\")
            sub = random_.pick(kKeyNames);  // deleting a handle's own key is not part of this
        std::printf("delkey %zu ", slot);
        printName(sub);
        std::printf(" -> %s", code(service_.deleteKey(slots_[slot].key, sub)).c_str());
    }

    void queryInfo()
    {
        const std::size_t slot = openSlot();
        // Microsoft documents that the handle needs KEY_QUERY_VALUE, as the
        // hive requires; Wine does not check. Not a difference to chase.
        if (!(slots_[slot].access & reg::kQueryValue)) {
            std::printf("info %zu skipped", slot);
            return;
        }
        reg::KeyInfo info;
        const Result result = service_.queryInfoKey(slots_[slot].key, &info);
        std::printf("info %zu -> %s", slot, code(result).c_str());
        if (result == Result::Success)
            std::printf(" subkeys %u maxsub %u values %u maxname %u maxdata %u", info.subKeys, info.maxSubKeyLen,
                        info.values, info.maxValueNameLen, info.maxValueLen);
    }

    reg::Service& service_;
    Random random_;
    std::vector<Slot> slots_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: registry_replay SEED [COUNT]\n");
        return 2;
    }
    const std::uint64_t seed = std::strtoull(argv[1], nullptr, 10);
    const int count = argc > 2 ? std::atoi(argv[2]) : 2000;

#ifdef _WIN32
    reg::Win32Registry service;
#else
    char folder[] = "/tmp/fas-replay-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    reg::SqliteHive service(std::string(folder) + "/registry.db");
#endif
    TRegistry(service).DeleteKey("FasReplay");
    Key base = Key::Null;
    if (service.createKey(Key::CurrentUser, "FasReplay", reg::kAllAccess, &base, nullptr) != Result::Success) {
        std::fprintf(stderr, "registry_replay: cannot make FasReplay\n");
        return 1;
    }
    std::printf("seed %llu count %d\n", static_cast<unsigned long long>(seed), count);
    Replay replay(service, base, seed);
    replay.run(count);
    replay.closeAll();
    service.closeKey(base);
    TRegistry(service).DeleteKey("FasReplay");
#ifndef _WIN32
    std::filesystem::remove_all(folder);
#endif
    return 0;
}
