// The registry tool: its query listing and export format, its errors, the
// export and import of every kind of value, and malformed files.

#include "tests/support/EndlessTree.h"
#include "tests/support/HiveForTest.h"
#include "tests/support/OtherConnection.h"
#include "registry/SqliteHive.h"
#include "tools/OutputBuffer.h"
#include "tools/RegFile.h"
#include "tools/RegTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeListing.h"
#include "tests/support/UnprivilegedSpan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using reg::Key;
using reg::Type;

namespace {

// What one run of the tool leaves behind: its exit status and all it wrote to standard output and
// standard error, each captured whole as a string so a check can compare the exact text.
struct ToolRun {
    // The value RunRegTool returned; these tests expect 0 when a command succeeds and 1 for every
    // error.
    int status;
    std::string out;
    std::string err;
};

// The bytes of a literal, NULs within it included.
template <std::size_t N>
std::string bytes(const char (&text)[N])
{
    // N counts the literal's closing NUL, so N - 1 keeps every byte written in the literal,
    // embedded NULs included: bytes("\x40\0\0\0") has N = 5 and gives four bytes, where
    // std::string("\x40\0\0\0") would stop at the first NUL and hold one.
    return std::string(text, N - 1);
}

// ASCII text as UTF-16LE, and a version 5 file of such text.
// A command's arguments as one line, for the message of a failed check.
std::string commandLine(const std::vector<std::string>& args)
{
    // Each argument is followed by a space, so {"query", "HKCU"} gives "query HKCU " with a
    // trailing space; the line only labels failed checks and is never compared.
    std::string line;
    for (const auto& arg : args)
        line += arg + " ";
    return line;
}

// Each character becomes itself followed by a zero byte, which is its UTF-16LE code unit when the
// input is ASCII: "W" becomes "W\0", the pair that ExportAndImportKeepEveryKindOfValueExactly
// expects after the byte-order mark.
std::string wide(const std::string& ascii)
{
    std::string out;
    // The braces make an initializer list of two chars, so this appends two bytes; it is not the
    // count-and-character constructor.
    for (const char c : ascii)
        out += std::string{c, '\0'};
    return out;
}

// Runs the tool on any Service, not just the fixture's hive, so the wrapping stores in these tests
// can be driven too. `answers` becomes standard input, and `interactive` tells the tool that
// someone is there to answer, which is what makes add and delete ask before they act.
ToolRun runTool(reg::Service& service, const std::vector<std::string>& args, const std::string& answers = "",
                bool interactive = false)
{
    std::istringstream in(answers);
    std::ostringstream out, err;
    // The brace list fills the tool's stream bundle in order (input, output, error, whether
    // someone is there); AnExportToStandardOutputHoldsTheExportedBytesAlone passes a fifth field,
    // a descriptor.
    const int status = regtool::RunRegTool(args, service, {in, out, err, interactive});
    return {status, out.str(), err.str()};
}

// The hive, except that it refuses to set a value or delete a key named
// "Refused", as a store that fails halfway through a command would; made so,
// it cannot take a batch back either, as a store whose calls are final.
class RefusingStore final : public reg::Service {
public:
    // With takesBack false, abandonBatch falls through to the base Service's version, whose answer
    // AStoreThatCannotTakeChangesBackIsLeftAsItWas expects to read "not supported by this
    // registry".
    explicit RefusingStore(reg::Service& inner, bool takesBack = true) : inner_(inner), takesBack_(takesBack) {}

    // Every call but deleteKey, setValue and abandonBatch goes straight to the inner service, so
    // handles, keys and batches are the inner hive's own and a tree check on the fixture sees
    // every change made through this store.
    reg::Result createKey(Key parent, std::string_view subKey, reg::Access access, Key* result,
                          reg::Disposition* disposition) override
    {
        return inner_.createKey(parent, subKey, access, result, disposition);
    }
    reg::Result openKey(Key parent, std::string_view subKey, reg::Access access, Key* result) override
    {
        return inner_.openKey(parent, subKey, access, result);
    }
    reg::Result closeKey(Key key) override { return inner_.closeKey(key); }
    reg::Result deleteKey(Key parent, std::string_view subKey) override
    {
        // Only the last part of the subkey path is compared. When there is no backslash, rfind
        // gives npos and npos + 1 wraps to 0, so the whole name is used. "Stuck" itself passes, so
        // when deleting FasTool\Stuck fails in the tests, the refusal comes from its child named
        // Refused.
        return refused(subKey.substr(subKey.rfind('\\') + 1)) ? reg::Result::CantWrite
                                                              : inner_.deleteKey(parent, subKey);
    }
    reg::Result setValue(Key key, std::string_view name, Type type, const void* data, std::uint32_t size) override
    {
        // A value is refused by its name alone, whatever key holds it. The tests expect CantWrite
        // to reach the user as "the registry file cannot be written".
        return refused(name) ? reg::Result::CantWrite : inner_.setValue(key, name, type, data, size);
    }
    reg::Result queryValue(Key key, std::string_view name, Type* type, void* data, std::uint32_t* size) override
    {
        return inner_.queryValue(key, name, type, data, size);
    }
    reg::Result deleteValue(Key key, std::string_view name) override { return inner_.deleteValue(key, name); }
    reg::Result enumKey(Key key, std::uint32_t index, char* name, std::uint32_t* nameLen) override
    {
        return inner_.enumKey(key, index, name, nameLen);
    }
    reg::Result enumValue(Key key, std::uint32_t index, char* name, std::uint32_t* nameLen, Type* type, void* data,
                          std::uint32_t* dataSize) override
    {
        return inner_.enumValue(key, index, name, nameLen, type, data, dataSize);
    }
    reg::Result queryInfoKey(Key key, reg::KeyInfo* info) override { return inner_.queryInfoKey(key, info); }
    reg::Result beginBatch(reg::BatchMode mode) override { return inner_.beginBatch(mode); }
    reg::Result endBatch() override { return inner_.endBatch(); }
    // The only switch between a store that can roll back a batch and one that cannot; everything
    // before the refusal depends on this answer.
    reg::Result abandonBatch() override { return takesBack_ ? inner_.abandonBatch() : Service::abandonBatch(); }

private:
    // An exact, case-sensitive match: "refused" or "REFUSED" passes through to the inner store.
    static bool refused(std::string_view name) { return name == "Refused"; }
    reg::Service& inner_;
    bool takesBack_;
};

// Files this process writes may grow to a few kilobytes and no further for
// the object's life, as on a disk that is almost full: a write past the
// limit fails (EFBIG, its signal ignored) and a smaller one still lands.
class FileSizeLimit {
public:
    // The old limit and SIGXFSZ handler are saved first so the destructor can put both back.
    // Ignoring SIGXFSZ matters because its default action ends the process; ignored, a write past
    // the limit fails with EFBIG instead. Only rlim_cur is lowered and rlim_max is kept, so the
    // soft limit can be raised again without privilege.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // std::signal returns the handler it replaces, which the destructor restores.
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit before the handler, so that by the time the signal is no longer ignored,
    // no write can exceed the old limit's room for being lowered.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, signal_);
    }
    // Copying is deleted because two copies would each restore the saved limit and handler when
    // destroyed.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // The limit in force when the object was made, restored whole on destruction.
    rlimit old_{};
    void (*signal_)(int) = SIG_DFL;
};

// gtest builds a new fixture object for each test, so every test starts with a fresh hive and an
// empty temporary folder.
class RegToolTest : public ::testing::Test {
protected:
    ToolRun tool(const std::vector<std::string>& args, const std::string& answers = "", bool interactive = false)
    {
        return runTool(hive_.service(), args, answers, interactive);
    }

    // Creates the key, with any parents that are missing along the path (the tests put
    // "FasTool\\Record" with no FasTool made before), then sets one value. An ASSERT failing here
    // returns from put only, not from the calling test, which goes on to its next step.
    void put(const std::string& path, const std::string& name, Type type, const std::string& data)
    {
        Key key = Key::Null;
        ASSERT_EQ(hive_.service().createKey(Key::CurrentUser, path, reg::kAllAccess, &key, nullptr),
                  reg::Result::Success);
        // The data go in exactly as given, with no terminator added, so string values carry their
        // own NUL through bytes() or an explicit length.
        ASSERT_EQ(hive_.service().setValue(key, name, type, data.data(), static_cast<std::uint32_t>(data.size())),
                  reg::Result::Success);
        hive_.service().closeKey(key);
    }

    // Two keys, with a value of each kind that a listing shows its own way.
    void putTwoKeys()
    {
        // The four little-endian bytes are the DWORD 0x40, which query shows as "0x40" and export
        // as dword:00000040; Caption carries its NUL, and the three Widths bytes show as 643C32.
        put("FasTool", "Top", Type::DWord, bytes("\x40\0\0\0"));
        put("FasTool", "Caption", Type::String, bytes("Form\0"));
        put("FasTool\\Panels", "Widths", Type::Binary, bytes("\x64\x3c\x32"));
    }

    // The listing that tests compare before and after a command: a key as "[path]" with each value
    // as "name = type:hex bytes" (a DWORD 0x40 is "4:40000000"), an absent key as "[path]
    // missing", and "" for the whole hive.
    std::string tree(const std::string& path) { return listTree(hive_.service(), Key::CurrentUser, path); }

    HiveForTest hive_;
    TempDir dir_;
};

TEST_F(RegToolTest, QueryListsEachKeyWithItsValues)
{
    putTwoKeys();
    // /s walks every key beneath FasTool; each key's block ends with an empty line, and values are
    // listed by name, Caption before Top, although Top was put first.
    const ToolRun run = tool({"query", "HKCU\\FasTool", "/s"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "HKEY_CURRENT_USER\\FasTool\n"
              "    Caption    REG_SZ    Form\n"
              "    Top    REG_DWORD    0x40\n"
              "\n"
              "HKEY_CURRENT_USER\\FasTool\\Panels\n"
              "    Widths    REG_BINARY    643C32\n"
              "\n");

    // The lower-case root and value name still match; the root is printed in its full form, but
    // the value name is echoed as it was typed ("top"), not as stored.
    const ToolRun one = tool({"query", "hkey_current_user\\FasTool", "/v", "top"});
    EXPECT_EQ(one.out, "HKEY_CURRENT_USER\\FasTool\n    top    REG_DWORD    0x40\n\n");
}

// Without /s a key's values are listed, then the paths of its subkeys, at
// whatever depth the key lies and however deep the tree beneath it goes.
TEST_F(RegToolTest, QueryWithoutSListsTheSubkeysWithoutWalkingThem)
{
    // Two more levels beneath Panels, so each case shows that only the first level of subkeys is
    // named and none of their values.
    putTwoKeys();
    put("FasTool\\Panels\\Deeper", "Left", Type::DWord, bytes("\x10\0\0\0"));
    put("FasTool\\Panels\\Deeper\\Deepest", "Left", Type::DWord, bytes("\x10\0\0\0"));
    // The HKCU case shows a root with no values as its name then an empty line; the deepest key
    // has no subkeys, so its output ends at that empty line.
    const struct {
        const char* key;
        std::string out;
    } cases[] = {
        {"HKCU\\FasTool",
         "HKEY_CURRENT_USER\\FasTool\n"
         "    Caption    REG_SZ    Form\n"
         "    Top    REG_DWORD    0x40\n"
         "\n"
         "HKEY_CURRENT_USER\\FasTool\\Panels\n"},
        {"HKCU\\FasTool\\Panels",
         "HKEY_CURRENT_USER\\FasTool\\Panels\n"
         "    Widths    REG_BINARY    643C32\n"
         "\n"
         "HKEY_CURRENT_USER\\FasTool\\Panels\\Deeper\n"},
        {"HKCU", "HKEY_CURRENT_USER\n\nHKEY_CURRENT_USER\\FasTool\n"},
        {"HKCU\\FasTool\\Panels\\Deeper\\Deepest",
         "HKEY_CURRENT_USER\\FasTool\\Panels\\Deeper\\Deepest\n"
         "    Left    REG_DWORD    0x10\n"
         "\n"},
    };
    // Every case runs on the same tree, and none may write anything to standard error.
    for (const auto& each : cases) {
        const ToolRun run = tool({"query", each.key});
        EXPECT_EQ(run.status, 0) << each.key << ": " << run.err;
        EXPECT_EQ(run.err, "") << each.key;
        EXPECT_EQ(run.out, each.out) << each.key;
    }
}

// The platform's own export format is matched byte for byte, so files can move between the two
// tools.
TEST_F(RegToolTest, ExportWritesTheFormatOfThePlatformsTool)
{
    putTwoKeys();
    const std::string file = dir_.file("two.reg");
    const ToolRun run = tool({"export", "HKCU\\FasTool", file});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "The operation completed successfully.\n");
    // The byte-order mark FF FE comes first, then every character in two bytes, CRLF line ends,
    // and an empty line after each key. A DWORD takes eight hex digits and binary a lower-case
    // comma list, although query printed 643C32 in upper case.
    EXPECT_EQ(readFile(file), bytes("\xff\xfe") + wide("Windows Registry Editor Version 5.00\r\n"
                                                       "\r\n"
                                                       "[HKEY_CURRENT_USER\\FasTool]\r\n"
                                                       "\"Caption\"=\"Form\"\r\n"
                                                       "\"Top\"=dword:00000040\r\n"
                                                       "\r\n"
                                                       "[HKEY_CURRENT_USER\\FasTool\\Panels]\r\n"
                                                       "\"Widths\"=hex:64,3c,32\r\n"
                                                       "\r\n"));
}

TEST_F(RegToolTest, EachCommandsErrorsSayWhatWasWrongAndExitWithOne)
{
    // The std::string with an explicit length keeps the three NULs that a plain literal would
    // lose.
    put("FasTool", "Top", Type::DWord, std::string("\x40\0\0\0", 4));
    // The one byte "x" lets the end of the test prove that the refused export left this file
    // alone.
    writeFile(dir_.file("existing.reg"), "x");
    // Files import must refuse without reading them whole, or at all: a pipe
    // no one writes to, and a file one byte over the limit, its bytes unwritten.
    ASSERT_EQ(::mkfifo(dir_.file("pipe.reg").c_str(), 0600), 0);
    // truncate to kMaxRegFileBytes + 1 makes a sparse file one byte over the limit without writing
    // those bytes; the expected message names 64 MiB for that limit.
    writeFile(dir_.file("huge.reg"), "");
    ASSERT_EQ(::truncate(dir_.file("huge.reg").c_str(), static_cast<off_t>(regtool::kMaxRegFileBytes + 1)), 0);
    // 10,000 levels of "\\a" make a path of 4 + 20,000 characters, far beyond 260, and the
    // expected message quotes only its start and then "...".
    std::string deepKey = "HKCU";
    for (int level = 0; level < 10000; ++level)
        deepKey += "\\a";
    // One key name of 100,000 characters: 100,005 with "HKCU\\", too long as a path before its one
    // name is even checked.
    const std::string longKey = "HKCU\\" + std::string(100000, 'k');
    // 16,384 characters, one more than the 16,383 the messages name as the most a value name may
    // have.
    const std::string longValue(16384, 'v');
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each case pairs arguments with a fragment its message must contain. Errors of syntax,
    // lookup, data parsing, existing targets, missing confirmation, the root itself, over-long
    // names and unreadable import sources all come out the same way.
    const Case cases[] = {
        {{"query", "HKCU\\Missing"}, "unable to find the specified registry key or value"},
        {{"query", "HKCU\\FasTool", "/v", "Missing"}, "unable to find the specified registry key or value"},
        {{"query", "HKLM\\Software"}, "Invalid key name"},
        {{"query", "HKCUFasTool"}, "Invalid key name \"HKCUFasTool\": only HKCU\\... or HKEY_CURRENT_USER"},
        {{"query"}, "Invalid syntax"},
        {{"frobnicate", "HKCU\\FasTool"}, "unknown command"},
        {{"query", "HKCU\\FasTool", "-x"}, "unknown option -x"},
        {{"add", "HKCU\\FasTool", "/v", "X", "/t", "REG_FOO"}, "Invalid type \"REG_FOO\""},
        {{"add", "HKCU\\FasTool", "/v", "X", "/t", "REG_DWORD", "/d", "twelve"},
         "Invalid data \"twelve\" for REG_DWORD"},
        {{"add", "HKCU\\FasTool", "/v", "X", "/t", "REG_DWORD", "/d", "0x100000000"}, "Invalid data"},
        {{"add", "HKCU\\FasTool", "/v", "X", "/t", "REG_BINARY", "/d", "abc"}, "Invalid data \"abc\" for REG_BINARY"},
        {{"add", "HKCU\\FasTool", "/v", "Top", "/t", "REG_DWORD", "/d", "1"}, "Value Top exists; add /f"},
        {{"add", "HKCU\\FasTool", "/v"}, "/v needs a value"},
        {{"delete", "HKCU\\FasTool"}, "needs confirmation; add /f"},
        {{"delete", "HKCU\\FasTool", "/v", "Missing", "/f"}, "unable to find"},
        {{"delete", "HKCU", "/f"}, "HKEY_CURRENT_USER itself cannot be deleted"},
        {{"export", "HKCU\\Missing", dir_.file("new.reg")}, "unable to find"},
        {{"export", "HKCU\\FasTool", dir_.file("existing.reg")}, "already exists; add /y"},
        {{"export", "HKCU\\FasTool", dir_.file("no/such/folder.reg")}, "Cannot write"},
        {{"query", deepKey},
         "Invalid key name \"HKCU\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a...\": "
         "the key path is longer than 260 characters."},
        {{"add", longKey, "/f"},
         "Invalid key name \"HKCU\\kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...\": the key path is longer"},
        {{"delete", deepKey, "/f"}, "the key path is longer than 260 characters"},
        {{"export", deepKey, dir_.file("new.reg")}, "the key path is longer than 260 characters"},
        {{"add", "HKCU\\" + std::string(256, 'n')},
         "the key name \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...\" is longer than 255 characters"},
        {{"query", "HKCU\\\\FasTool"}, "the key path has two backslashes after HKEY_CURRENT_USER"},
        {{"add", "HKCU\\FasTool\\New", "/v", longValue, "/d", "x", "/f"},
         "ERROR: The value name \"vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv...\" is longer than 16383 characters."},
        {{"query", "HKCU\\FasTool", "/v", longValue}, "is longer than 16383 characters"},
        {{"delete", "HKCU\\FasTool", "/v", longValue, "/f"}, "is longer than 16383 characters"},
        {{"add", "HKCU\\FasTool", "/v", "X", "/t", "REG_DWORD", "/d", std::string(100000, '9')},
         "Invalid data \"999999"},
        {{"import", dir_.file("absent.reg")}, "Cannot read"},
        {{"import", dir_.path()}, "it is a folder, not a file"},
        {{"import", "/dev/zero"}, "Cannot read \"/dev/zero\": it is not a regular file"},
        {{"import", dir_.file("pipe.reg")}, "it is not a regular file"},
        {{"import", dir_.file("huge.reg")}, "it is larger than 64 MiB"},
    };
    // Taken once before every case runs, so no case may leave any change behind.
    const std::string before = tree("FasTool");
    for (const Case& c : cases) {
        const ToolRun run = tool(c.args);
        const std::string line = commandLine(c.args);
        EXPECT_EQ(run.status, 1) << line;
        // rfind(prefix, 0) can only match at position 0, so comparing its result to 0 asks whether
        // the message starts with "ERROR: ".
        EXPECT_EQ(run.err.rfind("ERROR: ", 0), 0u) << line << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << line << ": " << run.err;
        // One line, however long the text it quotes.
        EXPECT_LT(run.err.size(), 400u) << line;
        // The only line break is the last character: find gives the first one, and that must be at
        // size() - 1.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << line;
    }
    // Also confirms that the export refused for "already exists; add /y" did not overwrite the
    // file.
    EXPECT_EQ(tree("FasTool"), before);
    EXPECT_EQ(readFile(dir_.file("existing.reg")), "x");
}

// A hive whose key tree is damaged, and stores whose tree never ends (a ring
// of keys, a key named ""): every command that walks a tree says so and
// stops, and changes nothing. A ring looks to the listing like a tree too
// deep to list, and only delete, which follows a deeper tree, finds it
// never ends.
TEST_F(RegToolTest, ATreeThatCannotBeWalkedIsAnErrorAndIsLeftAlone)
{
    // A value beneath FasTool gives the walks a subkey to reach before the damage is applied.
    put("FasTool\\Record", "Top", Type::DWord, std::string("\x40\0\0\0", 4));
    // The first of the tree damages is applied by SQL straight to the hive file; the assertion
    // expects runSql to report nothing.
    ASSERT_EQ(runSql(hive_.path(), treeDamages().front().sql), "");
    // The damaged bytes are kept so the end of the test can show that no command, delete included,
    // wrote to the hive.
    const std::string damaged = readFile(hive_.path());
    EndlessTree ring("Deeper");
    EndlessTree selfNamed("");
    // The walks of query and export stop with the hive's own word for a
    // damaged store; delete's ends in the accessor, which only says it failed.
    struct Store {
        const char* what;
        reg::Service& service;
        const char* walkMessage;
        const char* deleteMessage;
    };
    // For each store, the messages expected from a walk (query, export) and from delete, which the
    // test's opening comment says ends differently.
    const Store stores[] = {
        {"a damaged hive", hive_.service(), "not a usable hive", "not a usable hive"},
        {"a ring", ring, "deeper than the 512 levels a registry tree may have",
         "leads round in a ring: the registry file is not a usable hive"},
        {"a key named \"\"", selfNamed, "not a usable hive",
         "cannot be opened as one key: the registry file is not a usable hive"},
    };
    // /y lets export go ahead past an existing file, so its failure can only come from the walk.
    const std::vector<std::vector<std::string>> commands = {
        {"query", "HKCU\\FasTool", "/s"},
        {"export", "HKCU\\FasTool", dir_.file("tree.reg"), "/y"},
        {"delete", "HKCU\\FasTool", "/f"},
    };
    // Every command runs on every store, so a test that fails names both the store and the
    // command.
    for (const Store& store : stores) {
        for (const auto& command : commands) {
            const ToolRun run = runTool(store.service, command);
            EXPECT_EQ(run.status, 1) << store.what << ": " << command[0];
            EXPECT_EQ(run.err.rfind("ERROR: ", 0), 0u) << store.what << ": " << command[0] << ": " << run.err;
            const char* message = command[0] == "delete" ? store.deleteMessage : store.walkMessage;
            EXPECT_NE(run.err.find(message), std::string::npos) << store.what << ": " << command[0] << ": " << run.err;
        }
    }
    // Three things to check afterwards: the damaged hive is unchanged to the byte, no export file
    // was left behind (it cannot be opened), and neither endless store had a key deleted.
    EXPECT_EQ(readFile(hive_.path()), damaged);
    EXPECT_FALSE(std::ifstream(dir_.file("tree.reg")).good());
    EXPECT_EQ(ring.deleted + selfNamed.deleted, 0);
}

// Another program may write a tree deeper than a key may be made. Query and
// export say so rather than call the hive damaged, and delete removes it.
TEST_F(RegToolTest, ATreeTooDeepToListIsSaidToBeSoAndCanBeDeleted)
{
    put("FasTool", "Top", Type::DWord, bytes("\x40\0\0\0"));
    // The recursive query counts i from 1 to 600 and inserts a key named Level for each, with id
    // 100000 + i. The first one's parent is FasTool, found by its folded name, and each later
    // one's parent is the one before. That makes a chain 600 keys deep beneath FasTool, past the
    // 512 levels the message names.
    ASSERT_EQ(runSql(hive_.path(),
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)"
                     " INSERT INTO keys(id, parent, name, fold, written) SELECT 100000 + i,"
                     " CASE WHEN i = 1 THEN (SELECT id FROM keys WHERE fold = 'fastool')"
                     " ELSE 100000 + i - 1 END, 'Level', 'level', 0 FROM n"),
              "");
    // Both walking commands must give the same exact message, which points the user to delete.
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"query", "HKCU\\FasTool", "/s"}, {"export", "HKCU\\FasTool", dir_.file("deep.reg"), "/y"}}) {
        const ToolRun run = tool(command);
        EXPECT_EQ(run.status, 1) << command[0];
        EXPECT_EQ(run.err,
                  "ERROR: The key tree is deeper than the 512 levels a registry tree may have, so it cannot be listed;"
                  " delete removes it.\n")
            << command[0];
    }
    // The failed export leaves no partial file.
    EXPECT_FALSE(std::ifstream(dir_.file("deep.reg")).good());
    // delete succeeds on the same tree the listing could not walk, which shows the two use
    // different depth limits.
    const ToolRun removed = tool({"delete", "HKCU\\FasTool", "/f"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(tree("FasTool"), "[FasTool] missing\n");
}

// Another program reads for longer than a commit waits: each command that
// writes says its changes were not saved, and none of them is in the store.
TEST_F(RegToolTest, ACommandWhoseChangesCannotBeSavedSaysSoAndChangesNothing)
{
    put("FasTool", "Top", Type::DWord, std::string("\x40\0\0\0", 4));
    // A narrow REGEDIT4 file whose one import would add a key, so import is among the writing
    // commands that fail.
    writeFile(dir_.file("new.reg"), "REGEDIT4\n\n[HKEY_CURRENT_USER\\FasTool\\Imported]\n\"A\"=dword:00000001\n");
    const std::string before = tree("FasTool");
    const std::vector<std::vector<std::string>> commands = {
        {"add", "HKCU\\FasTool\\Lost", "/v", "V", "/t", "REG_DWORD", "/d", "1", "/f"},
        {"delete", "HKCU\\FasTool", "/f"},
        {"import", dir_.file("new.reg")},
    };
    for (const auto& command : commands) {
        // The lock is made again for each command and released at the end of the loop body, so
        // every command meets a reader that is already there.
        ReadLock reader(hive_.path());
        ASSERT_TRUE(reader.held());
        const ToolRun run = tool(command);
        EXPECT_EQ(run.status, 1) << command[0];
        // Standard output stays empty: no success message is printed for a change that was not
        // saved.
        EXPECT_EQ(run.out, "") << command[0];
        EXPECT_EQ(run.err.rfind("ERROR: ", 0), 0u) << command[0] << ": " << run.err;
        EXPECT_NE(
            run.err.find("the changes could not be saved: the registry is in use by another program. Nothing was"),
            std::string::npos)
            << command[0] << ": " << run.err;
    }
    EXPECT_EQ(tree("FasTool"), before);
}

TEST_F(RegToolTest, AddAndDeleteAskFirstWhenSomeoneIsThere)
{
    put("FasTool", "Top", Type::DWord, std::string("\x40\0\0\0", 4));
    // Answering "n" to the question refuses the overwrite, with status 1, and Top stays 0x40.
    EXPECT_EQ(tool({"add", "HKCU\\FasTool", "/v", "Top", "/t", "REG_DWORD", "/d", "1"}, "n\n", true).status, 1);
    // The full word "yes" is also taken as agreement; -16 is stored as its 32-bit two's
    // complement, shown below as 0xfffffff0.
    EXPECT_EQ(tool({"add", "HKCU\\FasTool", "/v", "Top", "/t", "REG_DWORD", "/d", "-16"}, "yes\n", true).status, 0);
    EXPECT_EQ(tool({"query", "HKCU\\FasTool", "/v", "Top"}).out,
              "HKEY_CURRENT_USER\\FasTool\n    Top    REG_DWORD    0xfffffff0\n\n");
    // Without /f, delete asks too; "n" keeps the key and "y" removes the whole tree.
    EXPECT_EQ(tool({"delete", "HKCU\\FasTool"}, "n\n", true).status, 1);
    EXPECT_EQ(tool({"delete", "HKCU\\FasTool"}, "y\n", true).status, 0);
    EXPECT_EQ(tree("FasTool"), "[FasTool] missing\n");
}

TEST_F(RegToolTest, ExportAndImportKeepEveryKindOfValueExactly)
{
    // 200 bytes make a hex list long enough to wrap across lines in the export.
    const std::string longBinary(200, '\x5a');
    struct Value {
        const char* name;
        Type type;
        std::string data;
    };
    // Each entry is an edge the format must carry exactly: DWORDs of four, two and no bytes;
    // strings with no terminator, with only one, or with no data at all; a type with no name
    // (0x42); quotes and backslashes in names; a name with a line break; and the unnamed default
    // value, "".
    const Value values[] = {
        {"Top", Type::DWord, std::string("\x40\0\0\0", 4)},
        {"FontHeight", Type::DWord, std::string("\xf0\xff\xff\xff", 4)},
        {"TwoByteWord", Type::DWord, std::string("\x34\x12", 2)},
        {"EmptyWord", Type::DWord, ""},
        {"Text", Type::String, std::string("say \"hi\" \\ there\0", 17)},
        {"EmptyText", Type::String, std::string("\0", 1)},
        {"NoText", Type::String, ""},
        {"Unterminated", Type::String, "abc"},
        {"Expand", Type::ExpandString, std::string("%HOME%\0", 7)},
        {"Multi", Type::MultiString, std::string("a\0bc\0\0", 6)},
        {"Blob", Type::Binary, "\x01\x02\xff"},
        {"EmptyBlob", Type::Binary, ""},
        {"LongBlob", Type::Binary, longBinary},
        {"Quad", Type::QWord, std::string("\x01\0\0\0\0\0\0\x80", 8)},
        {"Nothing", Type::None, "\x07"},
        {"Odd \"name\" \\", static_cast<Type>(0x42), "\x09\x08"},
        {"a=b", Type::Binary, longBinary},  // an '=' in the name before a wrapped hex list
        {"line\nbreak", Type::String, std::string("two\nlines\0", 10)},
        {"", Type::String, std::string("default\0", 8)},
    };
    for (const Value& value : values)
        put("FasTool\\Record", value.name, value.type, value.data);
    // A subkey named "0" checks that nested keys come back too.
    put("FasTool\\Record\\Panels", "0", Type::DWord, std::string("\x64\0\0\0", 4));
    // The listing holds every type and every data byte, so comparing it after the round trip
    // catches any change in either.
    const std::string before = tree("FasTool");

    const std::string file = dir_.file("tree.reg");
    ASSERT_EQ(tool({"export", "HKCU\\FasTool", file}).status, 0);
    // This local `bytes` hides the helper template of the same name for the rest of the test, so
    // the helper cannot be called below this line.
    const std::string bytes = readFile(file);
    // The header's first letter "W" follows the mark as "W\0", confirming UTF-16LE.
    ASSERT_EQ(bytes.substr(0, 4), std::string("\xff\xfeW\0", 4));  // UTF-16LE with its byte-order mark
    // The whole tree is deleted, so the import alone must rebuild every key and value.
    ASSERT_EQ(tool({"delete", "HKCU\\FasTool", "/f"}).status, 0);
    const ToolRun imported = tool({"import", file});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(tree("FasTool"), before);
}

TEST_F(RegToolTest, AnOlderOrNarrowFileImportsToo)
{
    // A REGEDIT4 file: hex(2) carries an expandable string as raw bytes (listed below as type 2),
    // a ';' line is a comment, and "[-...]" deletes a key.
    writeFile(dir_.file("old.reg"),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\FasTool]\n\"Top\"=dword:00000040\n\"Path\"=hex(2):25,48,25,00\n"
              "; a comment\n[-HKEY_CURRENT_USER\\FasTool\\Gone]\n");
    // A UTF-8 byte-order mark, the short root HKCU, and "Top"=- which deletes a value.
    writeFile(dir_.file("utf8.reg"),
              "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n[HKCU\\FasTool]\r\n"
              "\"Width\"=dword:00000081\r\n\"Top\"=-\r\n");
    // Gone is put before the first import, so its "[-...]" line has a key to delete.
    put("FasTool\\Gone", "x", Type::DWord, std::string(4, '\0'));
    ASSERT_EQ(tool({"import", dir_.file("old.reg")}).status, 0);
    // Gone is absent from the listing, and Top's DWORD 0x40 shows as its little-endian bytes
    // 40000000.
    EXPECT_EQ(tree("FasTool"), "[FasTool]\nPath = 2:25482500\nTop = 4:40000000\n");
    ASSERT_EQ(tool({"import", dir_.file("utf8.reg")}).status, 0);
    // After the UTF-8 file, Top is gone, Width is added, and Path, which that file does not
    // mention, is kept.
    EXPECT_EQ(tree("FasTool"), "[FasTool]\nPath = 2:25482500\nWidth = 4:81000000\n");
    // A file written by hand may end without a line break where nothing
    // can have been cut off: after a key line or a comment.
    writeFile(dir_.file("bare.reg"), "REGEDIT4\n\n[HKCU\\FasTool]\n\"Top\"=dword:00000041\n[HKCU\\FasTool\\Bare]");
    writeFile(dir_.file("remark.reg"), "REGEDIT4\r\n[HKCU\\FasTool\\Bare]\r\n\"Left\"=dword:00000007\r\n; the end");
    ASSERT_EQ(tool({"import", dir_.file("bare.reg")}).status, 0);
    ASSERT_EQ(tool({"import", dir_.file("remark.reg")}).status, 0);
    // The files merge: Top is rewritten to 0x41 by bare.reg, and Bare gains Left from remark.reg.
    EXPECT_EQ(tree("FasTool"),
              "[FasTool]\nPath = 2:25482500\nTop = 4:41000000\nWidth = 4:81000000\n"
              "[FasTool\\Bare]\nLeft = 4:07000000\n");
    // Bare is removed so that later listings of FasTool hold only its own values.
    ASSERT_EQ(tool({"delete", "HKCU\\FasTool\\Bare", "/f"}).status, 0);
    // A narrow file's bytes are kept as they are, UTF-8 or not.
    writeFile(dir_.file("bytes.reg"), "REGEDIT4\n\n[HKCU\\FasTool\\k\xFE]\n\"\xFE\"=\"\xED\xA0\x80\"\n");
    ASSERT_EQ(tool({"import", dir_.file("bytes.reg")}).status, 0);
    EXPECT_EQ(tree("FasTool\\k\xFE"), "[FasTool\\k\xFE]\n\xFE = 1:eda08000\n");
}

TEST_F(RegToolTest, AMalformedFileChangesNothing)
{
    put("FasTool", "Top", Type::DWord, std::string("\x40\0\0\0", 4));
    const std::string header =
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\FasTool\\New]\n\"A\"=dword:1\n";
    struct Case {
        const char* what;
        std::string content;
        const char* message;
    };
    // Each case breaks one rule of the format or cuts the file short in a different place, and
    // each names its line where there is one.
    const Case cases[] = {
        {"a bad header", "Windows Registry Editor Version 9\n[HKCU\\FasTool]\n", "line 1: not a registry file"},
        {"a first line of 100,000 bytes", std::string(100000, '\x01') + "\n",
         "line 1: not a registry file: the first line is \"\\x01\\x01"},
        {"a hex item of 100,000 bytes", header + "\"B\"=hex:" + std::string(100000, '0') + "\n",
         "line 5: bad hex data \"0000"},
        {"an empty file", "", "the file is empty"},
        {"bad hex", header + "\"B\"=hex:01,zz,03\n", "line 5: bad hex data \"zz\""},
        {"a truncated line", header + "\"B\"=hex:01,02,\\\n", "line 5: the value is cut short"},
        {"a continued line at the end of the file", header + "\"B\"=hex:01,02,\\", "line 5: the value is cut short"},
        {"a hex list cut within its last line", header + "\"B\"=hex:01,02,0",
         "line 5: the file ends within this value's line, with no line break after it, as a file cut short does"},
        {"a wrapped hex list cut", header + "\"B\"=hex:01,02,\\\n  03,0", "line 5: the file ends within this value's"},
        {"a double word cut", header + "\"B\"=dword:0000004", "line 5: the file ends within this value's line"},
        {"a UTF-16 file cut within a character", bytes("\xFF\xFE") + wide(header) + "\x41",
         "the file ends in half a UTF-16 character"},
        {"an unknown type", header + "\"B\"=qword:0000000000000001\n", "line 5: unknown value type \"qword\""},
        {"a bad dword", header + "\"B\"=dword:123456789\n", "line 5: bad dword data"},
        {"an unclosed string", header + "\"B\"=\"open\n", "line 5: a quoted string is not closed"},
        {"a value before any key", "REGEDIT4\n\"A\"=dword:1\n", "line 2: a value outside a key"},
        {"another root", header + "[HKEY_LOCAL_MACHINE\\Software]\n", "line 5: only keys beneath HKEY_CURRENT_USER"},
        {"a root's name run on", header + "[HKEY_CURRENT_USERFasTool]\n",
         "line 5: only keys beneath HKEY_CURRENT_USER"},
        {"an unclosed key", header + "[HKCU\\FasTool\n", "line 5: a key line must end with ']'"},
        {"a lone surrogate in text data", header + "\"B\"=hex(1):3d,d8,00,00\n",
         "line 5: the text data hold a UTF-16 surrogate without its pair"},
        {"a lone surrogate in a key name",
         bytes("\xFF\xFE") + wide(header) + wide("[HKCU\\k") + bytes("\x00\xDC") + wide("]\n"),
         "line 5: a UTF-16 surrogate without its pair"},
    };
    // Taken once; every case must leave this listing and the rest of the hive unchanged.
    const std::string before = tree("FasTool");
    for (const Case& c : cases) {
        // The same file name is written over for each case.
        writeFile(dir_.file("bad.reg"), c.content);
        const ToolRun run = tool({"import", dir_.file("bad.reg")});
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find("Nothing was imported"), std::string::npos) << c.what;
        // Even the cases quoting 100,000-byte lines must keep their message short.
        EXPECT_LT(run.err.size(), 400u) << c.what;
        EXPECT_EQ(tree("FasTool"), before) << c.what;
    }
}

// Files that must be refused whole, though their first blocks are sound:
// each leaves the hive file byte for byte as it was and names the line at
// fault.
TEST_F(RegToolTest, AHostileImportChangesNoByteAndNamesItsLine)
{
    // Two keys that the hostile lines would touch: Keep is deleted by the sound part, and Other is
    // named inside the key path that holds a NUL.
    put("FasTool\\Keep", "Top", Type::DWord, std::string("\x40\0\0\0", 4));
    put("Other", "Left", Type::DWord, std::string("\x10\0\0\0", 4));
    const std::string sound =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\FasTool\\New]\r\n"
        "\"A\"=dword:00000001\r\n[-HKEY_CURRENT_USER\\FasTool\\Keep]\r\n";
    struct Case {
        const char* what;
        std::string content;
        const char* message;
    };
    // Each case puts the fault after the sound lines, so an import that applied lines as it read
    // them would already have changed the hive.
    const Case cases[] = {
        {"the root deleted", sound + "[-HKEY_CURRENT_USER]\r\n", "line 6: HKEY_CURRENT_USER itself cannot be deleted"},
        {"the root deleted by its short name", sound + "[-HKCU]\r\n", "line 6: HKEY_CURRENT_USER itself cannot"},
        {"the root deleted with a backslash", sound + "[-HKCU\\]\r\n", "line 6: HKEY_CURRENT_USER itself cannot"},
        {"the root deleted with backslashes", sound + "[-hkey_current_user\\\\\\]\r\n",
         "line 6: HKEY_CURRENT_USER itself"},
        {"a key path over 260 characters",
         sound + "[HKCU\\" + std::string(200, 'p') + "\\" + std::string(70, 'q') + "]\r\n",
         "line 6: the key path is longer than 260 characters"},
        {"a deleted key path over 260 characters",
         sound + "[-HKCU\\" + std::string(200, 'p') + "\\" + std::string(70, 'q') + "]\r\n",
         "line 6: the key path is longer than 260 characters"},
        {"a key name over 255 characters", sound + "[HKCU\\" + std::string(256, 'n') + "]\r\n",
         "line 6: the key name \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...\" is longer than 255 characters"},
        {"a key path with a NUL", sound + "[HKCU\\FasTool\\Keep" + std::string(1, '\0') + "Other]\r\n",
         "line 6: the key path holds a NUL character"},
        {"an empty first key name", sound + "[HKCU\\\\FasTool]\r\n", "line 6: the key path has two backslashes"},
        {"a value name over 16383 characters",
         sound + "[HKCU\\FasTool]\r\n\"x\"=dword:1\r\n\"" + std::string(16384, 'v') + "\"=dword:1\r\n",
         "line 8: the value name \"vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv...\" is longer than 16383 characters"},
        {"a value name with a NUL", sound + "[HKCU\\FasTool]\r\n\"Top\\0Left\"=dword:1\r\n",
         "line 7: the value name \"Top\\x00Left\" holds a NUL character"},
    };
    // The hive file's raw bytes are compared, which is stricter than a listing: even a rewrite
    // that ends with the same data fails.
    const std::string before = readFile(hive_.path());
    ASSERT_FALSE(before.empty());
    for (const Case& c : cases) {
        writeFile(dir_.file("hostile.reg"), c.content);
        const ToolRun run = tool({"import", dir_.file("hostile.reg")});
        EXPECT_EQ(run.status, 1) << c.what;
        // An import error starts with the file's path and the line, then the message.
        EXPECT_EQ(run.err.rfind("ERROR: " + dir_.file("hostile.reg") + ", line ", 0), 0u) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find("Nothing was imported."), std::string::npos) << c.what << ": " << run.err;
        // EXPECT_TRUE on the comparison, rather than EXPECT_EQ, keeps a failure from printing both
        // copies of the hive's bytes.
        EXPECT_TRUE(readFile(hive_.path()) == before) << c.what << ": the hive file changed";
    }
}

// Names and bytes that the format must escape or carry as they are: each
// key, exported and imported again, comes back exactly.
TEST_F(RegToolTest, AwkwardNamesAndBytesComeBackExactly)
{
    // Every byte value from 0 through 255, once each, for the binary case.
    std::string everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte += static_cast<char>(i);
    struct Case {
        std::string key;
        std::string value;
        Type type;
        std::string data;
    };
    // Each case pairs an awkward key name and value name with data the format must escape or carry
    // unchanged: brackets, a leading '-', ';', '@', '=', quotes, backslashes, tabs, line breaks,
    // the longest names, and text outside ASCII.
    const Case cases[] = {
        {"FasTool\\a]b", "v", Type::DWord, bytes("\1\0\0\0")},
        {"FasTool\\]", "]", Type::String, bytes("]\0")},
        {"FasTool\\[x]", "[x]", Type::String, bytes("[y]\0")},
        {"FasTool\\]]\\[[", "", Type::String, bytes("default\0")},
        {"FasTool\\-dash", "@", Type::String, bytes("at\0")},
        {"FasTool\\;semi", ";", Type::String, bytes(";\0")},
        {"FasTool\\ spaced ", " spaced ", Type::String, bytes(" spaced \0")},
        {"FasTool\\tab\there", "tab\there", Type::String, bytes("tab\there\0")},
        {"FasTool\\a=b", "a=b", Type::String, bytes("=\0")},
        {"FasTool\\\"quoted\"", "\"", Type::String, bytes("\"\0")},
        {"FasTool\\k", "\\", Type::String, bytes("\\\0")},
        {"FasTool\\k", "ends in \\", Type::String, bytes("\\\\server\\share\\\0")},
        {"FasTool\\k", "\\\"", Type::String, bytes("\\\"\\\0")},
        {"FasTool\\k", "not a \\n break", Type::String, bytes("not a \\n break, \\0 nor \\r\0")},
        {"FasTool\\k", "line\nbreak", Type::String, bytes("cr\rlf\r\n\0")},
        {"FasTool\\k", "q\"=\"x", Type::ExpandString, bytes("%a\"\\b%\0")},
        {"FasTool\\k", "multi", Type::MultiString, bytes("a\\\0\"b\0\0")},
        {"FasTool\\k", "bytes", Type::Binary, everyByte},
        {"FasTool\\k", std::string(16383, 'v'), Type::DWord, bytes("\2\0\0\0")},
        {std::string(255, 'k'), "longest", Type::DWord, bytes("\3\0\0\0")},
        {"FasTool\\Gr\xC3\xB6\xC3\x9F"
         "e",
         "\xE2\x82\xAC", Type::String, bytes("\xF0\x9F\x98\x80 \xE6\x97\xA5\0")},
    };
    for (const Case& c : cases) {
        // The first path part; when the key has no backslash, find gives npos and substr takes the
        // whole name, as for the 255-character key.
        const std::string top = c.key.substr(0, c.key.find('\\'));
        put(c.key, c.value, c.type, c.data);
        // 6 is the length of "\\Child". The child is added only while the path stays within 260
        // characters, so the 255-character key (255 + 6 = 261) gets none.
        if (c.key.size() + 6 <= 260)
            put(c.key + "\\Child", "x", Type::DWord, std::string(4, '\0'));
        const std::string before = tree(top);
        const std::string file = dir_.file("awkward.reg");
        // /y because the same export file is reused by every case.
        const ToolRun exported = tool({"export", "HKCU\\" + top, file, "/y"});
        ASSERT_EQ(exported.status, 0) << c.key << ": " << exported.err;
        ASSERT_EQ(tool({"delete", "HKCU\\" + top, "/f"}).status, 0);
        const ToolRun imported = tool({"import", file});
        EXPECT_EQ(imported.status, 0) << c.key << ": " << imported.err;
        EXPECT_EQ(tree(top), before) << c.key;
        // The clean-up result is unchecked; several cases reuse FasTool\\k, so each must start
        // from an empty key.
        tool({"delete", "HKCU\\" + top, "/f"});
    }
}

// The limits on names count characters, and UTF-8 spends up to three bytes
// on one: a name as long as add takes, in such characters, is shown whole by
// query, with /v and through the whole hive, and an export of the whole hive
// brings it back.
TEST_F(RegToolTest, NamesOfManyBytesPerCharacterAreReadWhole)
{
    // Builds a name of `count` copies of one multi-byte character.
    const auto repeated = [](std::size_t count, const std::string& character) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += character;
        return text;
    };
    const std::string e = "\xC3\xA9";         // two bytes
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    struct Case {
        const char* what;
        std::string key;
        std::string value;
    };
    // 8,192 two-byte characters make 16,384 bytes but only 8,192 characters, under the limit;
    // 16,383 three-byte characters make 49,149 bytes, and 255 of them make a 765-byte key name.
    const Case cases[] = {
        {"a value name of 16,384 bytes", "FasTool", repeated(8192, e)},
        {"a value name of 16,383 two-byte characters", "FasTool", repeated(16383, e)},
        {"a value name of 16,383 three-byte characters", "FasTool", repeated(16383, euro)},
        {"a key name of 255 three-byte characters", repeated(255, euro), "Top"},
    };
    // A second key, so the whole-hive listing and round trip must keep it beside the long names.
    put("Other", "Left", Type::DWord, bytes("\x10\0\0\0"));
    const std::string file = dir_.file("whole.reg");
    for (const Case& c : cases) {
        const std::string key = "HKCU\\" + c.key;
        // How the added value is listed: the /d 7 given to add shows as 0x7.
        const std::string shown = "    " + c.value + "    REG_DWORD    0x7\n";
        const ToolRun added = tool({"add", key, "/v", c.value, "/t", "REG_DWORD", "/d", "7", "/f"});
        ASSERT_EQ(added.status, 0) << c.what << ": " << added.err;

        const ToolRun one = tool({"query", key, "/v", c.value});
        EXPECT_EQ(one.status, 0) << c.what << ": " << one.err;
        EXPECT_EQ(one.out, "HKEY_CURRENT_USER\\" + c.key + "\n" + shown + "\n") << c.what;
        const ToolRun all = tool({"query", "HKCU", "/s"});
        EXPECT_EQ(all.status, 0) << c.what << ": " << all.err;
        EXPECT_NE(all.out.find("HKEY_CURRENT_USER\\" + c.key + "\n" + shown), std::string::npos) << c.what;
        EXPECT_NE(all.out.find("HKEY_CURRENT_USER\\Other\n    Left    REG_DWORD    0x10\n"), std::string::npos)
            << c.what;

        // The listing of the whole hive, so the round trip below must bring back Other as well as
        // the long name.
        const std::string before = tree("");
        // The whole of HKCU is exported, but only the long key is deleted; the import writes Other
        // over itself and recreates the key.
        const ToolRun exported = tool({"export", "HKCU", file, "/y"});
        ASSERT_EQ(exported.status, 0) << c.what << ": " << exported.err;
        ASSERT_EQ(tool({"delete", key, "/f"}).status, 0) << c.what;
        const ToolRun imported = tool({"import", file});
        EXPECT_EQ(imported.status, 0) << c.what << ": " << imported.err;
        EXPECT_EQ(tree(""), before) << c.what;
        tool({"delete", key, "/f"});
    }
}

// Names that the format cannot carry: export refuses the tree, names the
// key, and leaves the file it was to write as it was.
TEST_F(RegToolTest, ExportRefusesWhatItCouldNotReadBack)
{
    // Other is the key the first case's name would delete, if its line breaks reached the file
    // unescaped and the file were imported.
    put("Other", "Left", Type::DWord, std::string("\x10\0\0\0", 4));
    struct Case {
        std::string key;
        std::string value;
        Type type;
        std::string data;
        const char* message;
    };
    // This local `top` is the four DWORD bytes of 0x40, not a path part as in the test above.
    const std::string top = bytes("\x40\0\0\0");
    // The messages show the bad parts escaped as \r, \n and \xFE, so the one-line error cannot
    // carry the breaks itself.
    const Case cases[] = {
        {"x]\r\n[-HKEY_CURRENT_USER\\Other]\r\n[HKEY_CURRENT_USER\\y", "Top", Type::DWord, top,
         "Cannot export HKEY_CURRENT_USER\\FasTool\\x]\\r\\n[-HKEY_CURRENT_USER: its path holds a line break"},
        {"line\nbreak", "Top", Type::DWord, top,
         "Cannot export HKEY_CURRENT_USER\\FasTool\\line\\nbreak: its path holds a line break"},
        {"carriage\rreturn", "Top", Type::DWord, top,
         "Cannot export HKEY_CURRENT_USER\\FasTool\\carriage\\rreturn: its path holds a line break"},
        {"k\xFE", "Top", Type::DWord, top,
         "Cannot export HKEY_CURRENT_USER\\FasTool\\k\\xFE: its path holds bytes that are not UTF-8 text"},
        {"k", "k\xFE", Type::DWord, top,
         "Cannot export HKEY_CURRENT_USER\\FasTool\\k: the name of its value \"k\\xFE\" holds bytes that are not "
         "UTF-8"},
        {"k", "Lone", Type::String, bytes("\xED\xA0\x80\0"),
         "Cannot export HKEY_CURRENT_USER\\FasTool\\k: the text of its value \"Lone\" holds bytes that are not UTF-8"},
        {"k", "Latin", Type::MultiString, bytes("caf\xE9\0\0"), "the text of its value \"Latin\" holds bytes"},
        {"k", "Cut", Type::ExpandString, bytes("\xE2\x82"), "the text of its value \"Cut\" holds bytes"},
    };
    const std::string file = dir_.file("refused.reg");
    // The file exists with one byte, and /y allows replacing it, so only the refusal keeps "x"
    // there.
    writeFile(file, "x");
    for (const Case& c : cases) {
        // A sound key is put beside the bad one in each case, so a partial file could have been
        // written before the fault was met.
        put("FasTool\\Sound", "Top", Type::DWord, top);
        put("FasTool\\" + c.key, c.value, c.type, c.data);
        const std::string before = tree("");
        const ToolRun run = tool({"export", "HKCU\\FasTool", file, "/y"});
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_NE(run.err.find("ERROR: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Nothing was written."), std::string::npos) << run.err;
        EXPECT_EQ(readFile(file), "x") << c.message;
        EXPECT_EQ(tree(""), before) << c.message;
        // Clears FasTool so each case starts with just its own keys.
        tool({"delete", "HKCU\\FasTool", "/f"});
    }
    // A key made beneath an open key, deeper than a path from the root may
    // reach: import could not make it again.
    put("FasTool\\" + std::string(250, 'd'), "Top", Type::DWord, std::string("\x40\0\0\0", 4));
    // The key is made through an open handle. A path from the root would be "FasTool\\" (8) + 250
    // + "\\deeper" (7) = 265 characters, over the 260 that a path may have, although the parent's
    // 258 fit.
    Key parent = Key::Null, deeper = Key::Null;
    ASSERT_EQ(hive_.service().openKey(Key::CurrentUser, "FasTool\\" + std::string(250, 'd'), reg::kAllAccess, &parent),
              reg::Result::Success);
    ASSERT_EQ(hive_.service().createKey(parent, "deeper", reg::kAllAccess, &deeper, nullptr), reg::Result::Success);
    hive_.service().closeKey(deeper);
    hive_.service().closeKey(parent);
    const ToolRun deep = tool({"export", "HKCU\\FasTool", file, "/y"});
    EXPECT_EQ(deep.status, 1);
    EXPECT_NE(deep.err.find("the key path is longer than 260 characters, so it could not be imported again"),
              std::string::npos)
        << deep.err;
    EXPECT_EQ(readFile(file), "x");
}

// A store that refuses a change halfway through an import or a command:
// every change before it is taken back, whatever it was, to the last byte of
// the hive's file, and an import names the line.
TEST_F(RegToolTest, AChangeTheStoreRefusesUndoesEverythingBeforeIt)
{
    // Keep has two values for the import to change and delete.
    put("FasTool\\Keep", "Top", Type::DWord, std::string("\x40\0\0\0", 4));
    put("FasTool\\Keep", "Left", Type::DWord, std::string("\x10\0\0\0", 4));
    // Gone has a subkey, so deleting it removes a tree.
    put("FasTool\\Gone\\Deep", "Width", Type::DWord, std::string("\x20\0\0\0", 4));
    put("FasTool\\Gone", "Height", Type::DWord, std::string("\x30\0\0\0", 4));
    // Stuck holds A and Refused, so a delete of Stuck reaches a refusal only after some of its
    // tree may be gone.
    put("FasTool\\Stuck\\A", "x", Type::String, std::string("a\0", 2));
    put("FasTool\\Stuck\\Refused", "y", Type::String, std::string("b\0", 2));
    const std::string changes =
        "REGEDIT4\n\n[HKCU\\FasTool\\New\\Sub]\n\"A\"=dword:00000001\n"
        "[HKCU\\FasTool\\keep]\n\"Top\"=dword:00000063\n\"LEFT\"=-\n\"Added\"=\"x\"\n"
        "[-HKCU\\FasTool\\gone]\n";
    struct Case {
        const char* what;
        std::string content;
        const char* message;
    };
    const Case cases[] = {
        {"a value refused", changes + "[HKCU\\FasTool\\Keep]\n\"Refused\"=dword:00000001\n",
         "line 11: the value \"Refused\" could not be set in HKEY_CURRENT_USER\\FasTool\\Keep"},
        {"a key refused partway through a tree", changes + "[-HKCU\\FasTool\\Stuck]\n",
         "line 10: the key HKEY_CURRENT_USER\\FasTool\\Stuck could not be deleted"},
    };
    // This store can take a batch back, so each refusal must undo all that came before it.
    RefusingStore store(hive_.service());
    const std::string before = tree("FasTool");
    // Again a local `bytes` hides the helper; it holds the hive file's raw content.
    const std::string bytes = readFile(hive_.path());
    for (const Case& c : cases) {
        writeFile(dir_.file("refused.reg"), c.content);
        // The refusal comes late in the file, after creates, rewrites, a value deletion and a tree
        // deletion have all passed.
        const ToolRun run = runTool(store, {"import", dir_.file("refused.reg")});
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find("the registry file cannot be written. Nothing was imported."), std::string::npos)
            << c.what << ": " << run.err;
        EXPECT_EQ(tree("FasTool"), before) << c.what;
        EXPECT_TRUE(readFile(hive_.path()) == bytes) << c.what << ": the hive file changed";
    }
    // A command fails the same way: its key or tree is as it was.
    const Case commands[] = {
        {"a value refused", "", "the value \"Refused\" could not be set in HKEY_CURRENT_USER\\FasTool\\New\\Deeper"},
        {"a key refused partway through a tree", "", "the key HKEY_CURRENT_USER\\FasTool\\Stuck could not be deleted"},
    };
    // Matched to `commands` by index: the add must first create New and New\\Deeper, and both must
    // be gone again after its value is refused.
    const std::vector<std::string> args[] = {
        {"add", "HKCU\\FasTool\\New\\Deeper", "/v", "Refused", "/d", "x", "/f"},
        {"delete", "HKCU\\FasTool\\Stuck", "/f"},
    };
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        const ToolRun run = runTool(store, args[i]);
        EXPECT_EQ(run.status, 1) << commands[i].what;
        // A command's error starts with the fixed text below, where an import's starts with the
        // file's path.
        EXPECT_EQ(run.err.rfind("ERROR: The registry could not be changed: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(commands[i].message), std::string::npos) << commands[i].what << ": " << run.err;
        EXPECT_NE(run.err.find("the registry file cannot be written. Nothing was changed."), std::string::npos)
            << run.err;
        EXPECT_EQ(tree("FasTool"), before) << commands[i].what;
        EXPECT_TRUE(readFile(hive_.path()) == bytes) << commands[i].what << ": the hive file changed";
    }
    // Without the refusal the same changes are made.
    writeFile(dir_.file("sound.reg"), changes);
    // The same file without the refused part goes through this store, which shows that the store
    // alone makes no difference.
    ASSERT_EQ(runTool(store, {"import", dir_.file("sound.reg")}).status, 0);
    // Added is type 1 with "x" and its NUL (7800), Top is 0x63, and LEFT's deletion removed Left,
    // although the cases differ.
    EXPECT_EQ(tree("FasTool\\Keep"), "[FasTool\\Keep]\nAdded = 1:7800\nTop = 4:63000000\n");
    // The lower-case "[-...gone]" deleted Gone with its subkey.
    EXPECT_EQ(tree("FasTool\\Gone"), "[FasTool\\Gone] missing\n");
}

// A store that could not take back the changes before one it refuses is not
// changed by any command or import, even one that would succeed: nothing
// could mend what a failure left half done.
TEST_F(RegToolTest, AStoreThatCannotTakeChangesBackIsLeftAsItWas)
{
    put("FasTool\\Keep", "Top", Type::DWord, bytes("\x40\0\0\0"));
    writeFile(dir_.file("new.reg"), "REGEDIT4\n\n[HKCU\\FasTool\\New]\n\"A\"=dword:00000001\n");
    const std::string before = readFile(hive_.path());
    // takesBack is false: abandonBatch gets the base Service's answer.
    RefusingStore store(hive_.service(), false);
    // None of these names a key or value called Refused, yet each must fail the same way, so the
    // refusal is decided before any change is made.
    const std::vector<std::vector<std::string>> commands = {
        {"add", "HKCU\\FasTool\\Keep", "/v", "Top", "/t", "REG_DWORD", "/d", "1", "/f"},
        {"delete", "HKCU\\FasTool\\Keep", "/v", "Top", "/f"},
        {"delete", "HKCU\\FasTool", "/f"},
        {"import", dir_.file("new.reg")},
    };
    const std::string why =
        "this registry cannot take back the changes before one that fails: not supported by this "
        "registry. Nothing was ";
    for (const auto& command : commands) {
        const ToolRun run = runTool(store, command);
        EXPECT_EQ(run.status, 1) << commandLine(command);
        // An import's message names the file and says "imported"; a command's starts with the
        // fixed text and says "changed".
        EXPECT_EQ(run.err, command[0] == "import" ? "ERROR: " + command[1] + ": " + why + "imported.\n"
                                                  : "ERROR: The registry could not be changed: " + why + "changed.\n")
            << commandLine(command);
        EXPECT_TRUE(readFile(hive_.path()) == before) << commandLine(command) << ": the hive file changed";
    }
}

// An export that fails halfway, as on a full disk, leaves the file it was to
// replace as it was and nothing beside it, and a file cut short as the old
// way of writing left one is refused whole. An export that succeeds replaces
// the file a link names and keeps the link and the file's mode, gives a new
// file the mode the umask leaves, and writes into a pipe as it is.
TEST_F(RegToolTest, AnExportReplacesTheFileWholeOrNotAtAll)
{
    put("FasTool", "Top", Type::DWord, bytes("\x40\0\0\0"));
    const std::string file = dir_.file("layout.reg");
    // The first export is small and is kept as `old`, the content that a failed export must leave
    // in place.
    ASSERT_EQ(tool({"export", "HKCU\\FasTool", file}).status, 0);
    const std::string old = readFile(file);
    // 3,000 binary bytes at six file bytes each (three characters in UTF-16) make about 18,000
    // bytes, well past the 8,192 allowed below.
    put("FasTool\\Big", "Blob", Type::Binary, std::string(3000, '\x5a'));
    for (int key = 0; key < 12; ++key)
        put("FasTool\\Key" + std::to_string(key), "Left", Type::DWord, bytes("\x10\0\0\0"));
    {
        // The limit is lifted at the closing brace, before the later exports, which must write
        // freely.
        const FileSizeLimit nearlyFull(8192);
        const ToolRun run = tool({"export", "HKCU\\FasTool", file, "/y"});
        EXPECT_EQ(run.status, 1);
        // The exact text: the system's message for EFBIG, then the assurance that the file was
        // left as it was.
        EXPECT_EQ(run.err,
                  "ERROR: Cannot write \"" + file + "\": " + std::strerror(EFBIG) + ". The file was left as it was.\n");
    }
    EXPECT_EQ(readFile(file), old);
    // Only layout.reg in the folder: the failed export left no temporary file beside it.
    EXPECT_EQ(folderNames(dir_.path()), std::vector<std::string>{"layout.reg"});

    // The tester's file: an export cut within the hex lines of a value.
    const std::string whole = dir_.file("whole.reg");
    // A full export whose hex lines are cut on purpose below.
    ASSERT_EQ(tool({"export", "HKCU\\FasTool", whole}).status, 0);
    const std::string all = readFile(whole);
    // 2,000 bytes past the start of "Blob" in UTF-16 lands well inside its 18,000-byte hex list, a
    // cut short of its end.
    writeFile(dir_.file("cut.reg"), all.substr(0, all.find(wide("\"Blob\"")) + 2000));
    const std::string before = tree("FasTool");
    const ToolRun cut = tool({"import", dir_.file("cut.reg")});
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("cut short"), std::string::npos) << cut.err;
    EXPECT_NE(cut.err.find("Nothing was imported."), std::string::npos) << cut.err;
    EXPECT_EQ(tree("FasTool"), before);

    const std::string link = dir_.file("link.reg");
    // The link's target is relative, so it resolves to layout.reg in the link's own folder.
    std::filesystem::create_symlink("layout.reg", link);
    // A mode the export must keep on the file it replaces.
    ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
    ASSERT_EQ(tool({"export", "HKCU\\FasTool", link, "/y"}).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // The target now holds the new export, and the link itself is still a link.
    EXPECT_EQ(readFile(file), all);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    // With umask 027, a file requested as 0666 ends up 0640, the mode expected below; the old mask
    // is restored right after the export.
    const mode_t mask = ::umask(027);
    const ToolRun fresh = tool({"export", "HKCU\\FasTool", dir_.file("new.reg")});
    ::umask(mask);
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    ASSERT_EQ(::stat(dir_.file("new.reg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const std::string fifo = dir_.file("pipe.reg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // On Linux, opening a FIFO read-write does not block and gives it a reader, so the tool's open
    // for writing does not wait; O_NONBLOCK keeps the read below from blocking.
    const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(tool({"export", "HKCU\\FasTool", fifo, "/y"}).status, 0);
    // One byte more than expected, so extra output would show up as a size mismatch.
    std::string piped(all.size() + 1, '\0');
    // A failed read returns -1, which the max turns into an empty result instead of a huge size.
    piped.resize(static_cast<std::size_t>(std::max<ssize_t>(::read(reader, piped.data(), piped.size()), 0)));
    ::close(reader);
    EXPECT_EQ(piped, all);
    // lstat shows the path is still the FIFO: it was written into, not replaced by a regular file.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // The exports to a FIFO, a link and a new file left no temporary files.
    EXPECT_EQ(folderNames(dir_.path()),
              (std::vector<std::string>{"cut.reg", "layout.reg", "link.reg", "new.reg", "pipe.reg", "whole.reg"}));
}

// Output that cannot be written is an error whichever command printed it: a
// listing cut short must not pass for the whole tree, nor a lost message
// for success. A reader that went away is not told so.
TEST_F(RegToolTest, OutputThatCannotBeWrittenIsAnError)
{
    putTwoKeys();
    writeFile(dir_.file("in.reg"), "REGEDIT4\n\n[HKCU\\FasTool\\In]\n\"A\"=dword:00000001\n");
    const std::vector<std::vector<std::string>> commands = {
        {"query", "HKCU\\FasTool", "/s"},
        {"query", "HKCU\\FasTool", "/v", "Top"},
        {"/?"},
        {"add", "HKCU\\FasTool", "/v", "New", "/d", "x", "/f"},
        {"delete", "HKCU\\FasTool", "/v", "New", "/f"},
        {"export", "HKCU\\FasTool", dir_.file("out.reg"), "/y"},
        {"import", dir_.file("in.reg")},
    };
    // Every write to /dev/full fails with ENOSPC, the "No space left on device" in the expected
    // messages.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    // The read end is closed at once, so every write to the other end fails with EPIPE.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    // Without this, the first write to the closed pipe would raise SIGPIPE and end the test
    // process.
    const auto pipeSignal = std::signal(SIGPIPE, SIG_IGN);
    // A command that changed the store or wrote its file says so: whoever
    // retries it must know that it already took effect.
    const auto lost = [](const std::vector<std::string>& command) {
        // The text expected on a full disk; the tail depends on whether the command had already
        // changed the store or written its file.
        const std::string head = "ERROR: Cannot write the output: No space left on device.";
        if (command[0] == "add" || command[0] == "delete" || command[0] == "import")
            return head + " The change was made all the same.\n";
        if (command[0] == "export")
            return head + " The file was written all the same.\n";
        return head + "\n";
    };
    // Each command runs against both broken outputs; the full disk comes first.
    for (const int fd : {full, ends[1]}) {
        for (const auto& command : commands) {
            // A stream buffer writing to the descriptor, so the tool's output really fails, while
            // standard error stays a string stream that can always be written.
            regtool::OutputBuffer buffer(fd);
            std::ostream out(&buffer);
            std::istringstream in;
            std::ostringstream err;
            const int status = regtool::RunRegTool(command, hive_.service(), {in, out, err, false});
            const char* where = fd == full ? "a full disk" : "a closed pipe";
            EXPECT_EQ(status, 1) << command[0] << " to " << where;
            // The message is expected only for the full disk; for the closed pipe, standard error
            // must stay empty.
            EXPECT_EQ(err.str(), fd == full ? lost(command) : "") << command[0] << " to " << where;
            // The list puts add before delete, so after each add the value New exists and after
            // each delete it is gone; this holds on both passes, the second add with /f writing
            // over nothing.
            if (command[0] == "add" || command[0] == "delete") {
                const bool added = tree("FasTool").find("New") != std::string::npos;
                EXPECT_EQ(added, command[0] == "add") << command[0] << " to " << where;
            }
        }
    }
    // The import and the export took effect despite the lost output.
    EXPECT_NE(tree("FasTool\\In").find("A = "), std::string::npos);
    EXPECT_FALSE(readFile(dir_.file("out.reg")).empty());
    // The SIGPIPE handler is restored before the descriptors are closed.
    std::signal(SIGPIPE, pipeSignal);
    ::close(full);
    ::close(ends[1]);
}

// An export to the file the tool's output already goes to (/dev/stdout, or
// a shell's redirection named otherwise) sends the exported bytes through
// that output and nothing else: no question, and the message on standard
// error. They are those a file export writes.
TEST_F(RegToolTest, AnExportToStandardOutputHoldsTheExportedBytesAlone)
{
    putTwoKeys();
    const std::string exported = dir_.file("exported.reg");
    ASSERT_EQ(tool({"export", "HKCU\\FasTool", exported}).status, 0);
    const std::string bytesOfFile = readFile(exported);

    const std::string redirected = dir_.file("redirected.reg");
    writeFile(redirected, "");
    // This descriptor stands for the tool's own output, as a shell redirection would give it, and
    // is passed in the fifth field.
    const int fd = ::open(redirected.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Three names for the same open file: its path, and the two descriptor paths that name it
    // through the process.
    for (const std::string& target :
         {redirected, "/proc/self/fd/" + std::to_string(fd), "/dev/fd/" + std::to_string(fd)}) {
        std::istringstream in;
        std::ostringstream out, err;
        // Someone at the terminal, and the file already there: still no question.
        const int status =
            regtool::RunRegTool({"export", "HKCU\\FasTool", target}, hive_.service(), {in, out, err, true, fd});
        EXPECT_EQ(status, 0) << target << ": " << err.str();
        // The exported bytes come through the `out` stream and match the plain export exactly.
        EXPECT_EQ(out.str(), bytesOfFile) << target;
        EXPECT_EQ(err.str(), "The operation completed successfully.\n") << target;
    }
    // The file behind the descriptor stays empty, so the tool did not also write it by name.
    EXPECT_EQ(readFile(redirected), "");

    // Another file is written as ever, while the output is a file too.
    std::istringstream in;
    std::ostringstream out, err;
    // Not interactive, and the target is a different file: the export writes that file, and the
    // success message goes to output as usual.
    EXPECT_EQ(regtool::RunRegTool({"export", "HKCU\\FasTool", dir_.file("other.reg")}, hive_.service(),
                                  {in, out, err, false, fd}),
              0);
    EXPECT_EQ(out.str(), "The operation completed successfully.\n");
    EXPECT_EQ(readFile(dir_.file("other.reg")), bytesOfFile);
    ::close(fd);
}

// What export writes, import reads: a tree whose file would be larger than
// import takes is refused before a byte is written, and the writer's limit
// is the reader's to the byte.
TEST_F(RegToolTest, ExportWritesNoFileLargerThanImportReads)
{
    // Each byte is three characters of a hex list, in UTF-16.
    put("FasTool\\Big", "Blob", Type::Binary, std::string(regtool::kMaxRegFileBytes / 6 + 1, '\x5a'));
    // The blob put above holds kMaxRegFileBytes / 6 + 1 bytes at six file bytes each, which is
    // more than kMaxRegFileBytes before any header is counted.
    const std::string file = dir_.file("big.reg");
    writeFile(file, "x");
    const ToolRun run = tool({"export", "HKCU\\FasTool", file, "/y"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "ERROR: Cannot export HKEY_CURRENT_USER\\FasTool\\Big: the file would be larger than 64 MiB, the most a "
              "registry file may hold, so it could not be imported again. Nothing was written.\n");
    EXPECT_EQ(readFile(file), "x");

    // A one-key file built in memory, with one DWORD value, to find the writer's exact size.
    const regtool::RegFile small{{{"FasTool", false, {{"Top", Type::DWord, bytes("\x40\0\0\0")}}}}};
    // The second argument is the most the writer may produce: exactly the size passes, and one
    // byte less throws RegWriteError, so the bound includes its own value.
    const std::size_t size = regtool::WriteRegFile(small).size();
    EXPECT_EQ(regtool::WriteRegFile(small, size).size(), size);
    EXPECT_THROW(regtool::WriteRegFile(small, size - 1), regtool::RegWriteError);
}

// As the platform's tool does, a switch given twice, two that exclude each
// other, or one the command does not take, is invalid syntax, not the last
// one taken; and nothing is read or changed.
TEST_F(RegToolTest, ASwitchGivenTwiceOrWhereItDoesNotBelongIsInvalidSyntax)
{
    put("FasTool", "Top", Type::DWord, bytes("\x40\0\0\0"));
    put("FasTool", "Left", Type::DWord, bytes("\x10\0\0\0"));
    const std::string file = dir_.file("never.reg");
    writeFile(dir_.file("in.reg"), "REGEDIT4\n\n[HKCU\\FasTool]\n\"Top\"=dword:00000001\n");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::string key = "HKCU\\FasTool";
    // Repeats are caught however they are spelled: "-V" after "/v", and "/F" after "/f". Pairs
    // that exclude each other and switches the command does not take are caught too.
    const Case cases[] = {
        {{"add", key, "/v", "Top", "/v", "Left", "/t", "REG_DWORD", "/d", "1", "/f"}, "/v is given twice"},
        {{"add", key, "/v", "Top", "-V", "Top", "/t", "REG_DWORD", "/d", "1", "/f"}, "/v is given twice"},
        {{"add", key, "/v", "Top", "/t", "REG_DWORD", "/d", "1", "/d", "2", "/f"}, "/d is given twice"},
        {{"add", key, "/v", "Top", "/t", "REG_DWORD", "/t", "REG_SZ", "/d", "1", "/f"}, "/t is given twice"},
        {{"add", key, "/v", "Top", "/t", "REG_DWORD", "/d", "1", "/f", "/F"}, "/f is given twice"},
        {{"add", key, "/ve", "/v", "Top", "/d", "1", "/f"}, "/ve and /v cannot be given together"},
        {{"add", key, "/v", "Top", "/t", "REG_DWORD", "/d", "1", "/s", "/f"}, "add does not take /s"},
        {{"delete", key, "/va", "/v", "Top", "/f"}, "/va and /v cannot be given together"},
        {{"delete", key, "/v", "Top", "/ve", "/f"}, "/v and /ve cannot be given together"},
        {{"delete", key, "/v", "Top", "/y"}, "delete does not take /y"},
        {{"delete", key, "/t", "REG_SZ", "/f"}, "delete does not take /t"},
        {{"query", key, "/s", "/s"}, "/s is given twice"},
        {{"query", key, "/va"}, "query does not take /va"},
        {{"query", key, "/v", "Top", "/f"}, "query does not take /f"},
        {{"export", key, file, "/f"}, "export does not take /f"},
        {{"export", key, file, "/y", "/y"}, "/y is given twice"},
        {{"import", dir_.file("in.reg"), "/f"}, "import does not take /f"},
    };
    const std::string before = tree("FasTool");
    for (const Case& c : cases) {
        const ToolRun run = tool(c.args);
        const std::string line = commandLine(c.args);
        EXPECT_EQ(run.status, 1) << line;
        EXPECT_EQ(run.out, "") << line;
        // The whole message is fixed: "Invalid syntax:", the reason, and the usage hint.
        EXPECT_EQ(run.err,
                  "ERROR: Invalid syntax: " + std::string(c.message) + ". Type \"formautosize-reg /?\" for usage.\n")
            << line;
        EXPECT_EQ(tree("FasTool"), before) << line;
        // The export cases never reach the point of creating the file.
        EXPECT_FALSE(std::filesystem::exists(file)) << line;
    }
}

// A hive file the user may only read: each command that would change it
// fails and says that nothing changed, which is so, as the file is byte for
// byte as it was. Run as nobody, for the file's mode binds root nowhere.
TEST_F(RegToolTest, ACommandOnAReadOnlyHiveSaysThatNothingChanged)
{
    TempDir home;
    // 0755 lets the unprivileged user pass through the temporary folder to reach `state`.
    ASSERT_EQ(::chmod(home.path().c_str(), 0755), 0);
    const std::string folder = home.file("state");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // Only when running as root is the folder handed to the unprivileged user, so that user can
    // create the hive in it.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
    const std::string path = folder + "/registry.db";
    const std::string changes = home.file("changes.reg");
    // Sets a value in Keep and then deletes it, so the import would change the hive if it could.
    writeFile(changes, "REGEDIT4\n\n[HKCU\\FasTool\\Keep]\n\"Top\"=dword:00000001\n[-HKCU\\FasTool\\Keep]\n");
    const UnprivilegedSpan unprivileged;
    {
        // The writable hive is closed at the end of this block, before the file's mode is lowered.
        reg::SqliteHive writable(path);
        ASSERT_EQ(runTool(writable, {"add", "HKCU\\FasTool\\Keep\\Deep", "/v", "Top", "/t", "REG_DWORD", "/f"}).status,
                  0);
        ASSERT_EQ(runTool(writable, {"add", "HKCU\\FasTool\\Keep", "/v", "Left", "/d", "x", "/f"}).status, 0);
    }
    // 0400 leaves the hive readable but not writable by its owner.
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    const std::string before = readFile(path);
    ASSERT_FALSE(before.empty());
    reg::SqliteHive hive(path);
    const std::vector<std::vector<std::string>> commands = {
        {"delete", "HKCU\\FasTool", "/f"},
        {"delete", "HKCU\\FasTool\\Keep", "/va", "/f"},
        {"delete", "HKCU\\FasTool\\Keep\\Deep", "/v", "Top", "/f"},
        {"add", "HKCU\\FasTool\\Keep", "/v", "Left", "/d", "y", "/f"},
        {"add", "HKCU\\FasTool\\New", "/f"},
        {"import", changes},
    };
    for (const auto& command : commands) {
        const ToolRun run = runTool(hive, command);
        EXPECT_EQ(run.status, 1) << command[0];
        EXPECT_NE(run.err.find("the registry file cannot be written"), std::string::npos) << run.err;
        const char* nothing = command[0] == "import" ? "Nothing was imported.\n" : "Nothing was changed.\n";
        // The error must end with the "Nothing was ..." text: rfind finds its last occurrence, and
        // the distance to the end equals its length only when it is the suffix.
        EXPECT_EQ(run.err.size() - run.err.rfind(nothing), std::strlen(nothing)) << run.err;
        // No word "remain" may appear, so the message cannot suggest that part of a change was
        // left behind.
        EXPECT_EQ(run.err.find("remain"), std::string::npos) << run.err;
        EXPECT_TRUE(readFile(path) == before) << command[0] << ": the hive file changed";
    }
}

// An export written over the hive itself would destroy the store: it is
// refused however the path reaches the file, or one of the files SQLite
// keeps beside it, and the store is untouched.
TEST_F(RegToolTest, AnExportOverTheHiveItselfIsRefused)
{
    putTwoKeys();
    const std::string before = readFile(hive_.path());
    // The hive's folder, used for a path with "/./" in it.
    const std::string folder = hive_.path().substr(0, hive_.path().rfind('/'));
    std::filesystem::create_symlink(hive_.path(), dir_.file("link.reg"));
    std::filesystem::create_hard_link(hive_.path(), dir_.file("hard.reg"));
    // Five ways to reach the hive or its journal: the plain path, a symlink, a hard link, a path
    // with "/./", and the name SQLite gives its journal beside the database.
    const std::string targets[] = {hive_.path(), dir_.file("link.reg"), dir_.file("hard.reg"),
                                   folder + "/./registry.db", hive_.path() + "-journal"};
    for (const std::string& target : targets) {
        const ToolRun run = tool({"export", "HKCU\\FasTool", target, "/y"});
        EXPECT_EQ(run.status, 1) << target;
        EXPECT_EQ(run.err, "ERROR: Cannot write \"" + target +
                               "\": it is the registry's own file, which the export would destroy. Nothing was "
                               "written.\n");
        EXPECT_TRUE(readFile(hive_.path()) == before) << target << ": the hive file changed";
    }
    // The refused export to the journal's name did not create that file.
    EXPECT_FALSE(std::filesystem::exists(hive_.path() + "-journal"));
    const ToolRun query = tool({"query", "HKCU\\FasTool", "/s"});
    // The store is still readable after every refusal.
    EXPECT_EQ(query.status, 0) << query.err;
}

// A value another program damaged so that no call can read it back by the
// name a listing gives is no value a backup may leave out unsaid: query and
// export of its key fail, saying the hive is damaged, and export writes no
// file.
TEST_F(RegToolTest, AKeyWithADamagedValueIsNeitherListedNorExportedWithoutIt)
{
    putTwoKeys();
    const std::string sound = dir_.file("sound.db");
    // A copy of the sound hive, whose values table restores the damaged one after each damage.
    writeFile(sound, readFile(hive_.path()));
    const std::string file = dir_.file("damaged.reg");
    const std::vector<std::vector<std::string>> commands = {
        {"query", "HKCU\\FasTool", "/s"},
        {"export", "HKCU\\FasTool", file, "/y"},
    };
    // Each damage is applied to a sound hive: the previous one is repaired at the end of the loop.
    for (const ValueDamage& damage : valueDamages()) {
        ASSERT_EQ(runSql(hive_.path(), damage.sql), "") << damage.what;
        for (const auto& command : commands) {
            const ToolRun run = tool(command);
            EXPECT_EQ(run.status, 1) << damage.what << ": " << command[0];
            EXPECT_EQ(run.err.rfind("ERROR: ", 0), 0u) << damage.what << ": " << command[0] << ": " << run.err;
            EXPECT_NE(run.err.find("not a usable hive, in the values of HKEY_CURRENT_USER\\FasTool."),
                      std::string::npos)
                << damage.what << ": " << command[0] << ": " << run.err;
            EXPECT_EQ(run.out, "") << damage.what << ": " << command[0];
        }
        // After both commands, the export file must not exist; it is removed at the end of each
        // pass so that this check means something.
        EXPECT_FALSE(std::filesystem::exists(file)) << damage.what;
        // The sound copy is attached, and the values table is replaced from it inside one
        // transaction.
        ASSERT_EQ(runSql(hive_.path(), "ATTACH '" + sound +
                                           "' AS sound; BEGIN; DELETE FROM main.vals;"
                                           " INSERT INTO main.vals SELECT * FROM sound.vals; COMMIT;"),
                  "")
            << damage.what;
        // After the repair the same export succeeds, which shows that the failure came from the
        // damage alone.
        EXPECT_EQ(tool(commands[1]).status, 0) << damage.what;
        std::filesystem::remove(file);
    }
}

}  // namespace
