// The accessor's operations, path resolution and messages. Like the service
// suite it runs against any store, through the service interface alone.

#include "tests/support/EndlessTree.h"
#include "tests/registry/ServiceBackend.h"
#include "registry/TRegistry.h"
#include "tests/support/TreeListing.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using reg::Key;
using reg::Result;
using reg::Type;

namespace {

// The message of the ERegistryException that `action` raises.
template <typename Action>
std::string messageOf(Action action)
{
    // Runs the action and returns the text of the ERegistryException it throws. Exceptions of any
    // other type pass straight through to the test.
    try {
        action();
    } catch (const ERegistryException& e) {
        return e.what();
    }
    // If the action returns normally, this fixed text comes back instead, so a comparison against
    // an expected store message fails with readable output rather than passing.
    return "no exception";
}

// Each test object gets a fresh backend from makeServiceBackend and reaches the store only through
// the reg::Service it exposes.
class TRegistryTest : public ::testing::Test {
protected:
    reg::Service& service() { return backend_->service(); }

    // Writes a raw value the way another program might have left it.
    void putRaw(const std::string& path, const std::string& name, Type type, const std::string& data)
    {
        // Creates or opens the key under CurrentUser with full access and stores the bytes with
        // the caller's type, bypassing TRegistry's conversions. The size is the string's full
        // length, so std::string("abc", 4) stores four bytes including the trailing NUL.
        Key key = Key::Null;
        ASSERT_EQ(service().createKey(Key::CurrentUser, path, reg::kAllAccess, &key, nullptr), Result::Success);
        ASSERT_EQ(service().setValue(key, name, type, data.data(), static_cast<std::uint32_t>(data.size())),
                  Result::Success);
        service().closeKey(key);
    }

    std::unique_ptr<ServiceBackend> backend_ = makeServiceBackend();
};

// Each step's result and the current key it leaves, in one walk through the
// operations, so that every step starts from the state the last one left.
TEST_F(TRegistryTest, EachOperationLeavesTheCurrentKeyAsSpecified)
{
    // Close returns nothing, so its row's result is only compared against the default true set in
    // the loop.
    enum class Op { Create, Open, OpenOrCreate, OpenReadOnly, Exists, Delete, Close };
    // `path` is relative to the current key unless it starts with a backslash. `current` is the
    // CurrentPath expected after the step, where "" means no key is open.
    struct Step {
        Op op;
        const char* path;
        bool result;
        const char* current;
    };
    // Create leaves the current key where it was, as the first row shows with "" after making
    // FasTest\A\B. Open and OpenOrCreate move it on success. Exists and Delete never move it.
    const Step steps[] = {
        {Op::Create, "FasTest\\A\\B", true, ""},
        {Op::Exists, "FasTest\\A", true, ""},
        {Op::Open, "FasTest", true, "FasTest"},
        {Op::Open, "A", true, "FasTest\\A"},                   // relative to the current key
        {Op::Exists, "B", true, "FasTest\\A"},
        {Op::Exists, "FasTest", false, "FasTest\\A"},          // there is no FasTest\A\FasTest
        {Op::Exists, "\\FasTest", true, "FasTest\\A"},         // a leading backslash starts at the root
        {Op::Open, "Missing", false, "FasTest\\A"},            // a failed open keeps the current key
        {Op::OpenReadOnly, "Missing", false, "FasTest\\A"},
        {Op::OpenOrCreate, "C", true, "FasTest\\A\\C"},
        {Op::Create, "D", true, "FasTest\\A\\C"},              // made beneath the current key
        {Op::Exists, "\\FasTest\\A\\C\\D", true, "FasTest\\A\\C"},
        {Op::OpenReadOnly, "\\FasTest\\A\\B", true, "FasTest\\A\\B"},
        {Op::Delete, "\\FasTest\\A\\C", true, "FasTest\\A\\B"},
        {Op::Exists, "\\FasTest\\A\\C", false, "FasTest\\A\\B"},
        {Op::Delete, "\\FasTest\\A\\C", false, "FasTest\\A\\B"},  // already gone
        {Op::Close, "", true, ""},
        {Op::Open, "", true, ""},                                 // the root itself
        {Op::Close, "", true, ""},
        {Op::Open, "FasTest\\Missing", false, ""},
        {Op::OpenOrCreate, "FasTest\\New\\Deep", true, "FasTest\\New\\Deep"},
    };
    // The root is where paths with a leading backslash start, and where relative paths start while
    // no key is open.
    TRegistry registry(service());
    registry.SetRootKey(Key::CurrentUser);
    for (const Step& step : steps) {
        // Defaults to true so that the Close case, which assigns nothing, matches its row.
        bool result = true;
        switch (step.op) {
        case Op::Create: result = registry.CreateKey(step.path); break;
        case Op::Open: result = registry.OpenKey(step.path, false); break;
        case Op::OpenOrCreate: result = registry.OpenKey(step.path, true); break;
        case Op::OpenReadOnly: result = registry.OpenKeyReadOnly(step.path); break;
        case Op::Exists: result = registry.KeyExists(step.path); break;
        case Op::Delete: result = registry.DeleteKey(step.path); break;
        case Op::Close: registry.CloseKey(); break;
        }
        // The cast operation number and the path identify the failing row in the message.
        EXPECT_EQ(result, step.result) << static_cast<int>(step.op) << " " << step.path;
        EXPECT_EQ(registry.CurrentPath(), step.current) << static_cast<int>(step.op) << " " << step.path;
    }
}

TEST_F(TRegistryTest, IntegersAreStoredAsFourByteDoubleWords)
{
    // The extremes and the negative values make all four bytes matter. INT_MIN, for example, must
    // come back with only its sign bit set.
    const std::int32_t samples[] = {0, 1, -1, -19, 64, INT_MAX, INT_MIN};
    {
        TRegistry registry(service());
        ASSERT_TRUE(registry.OpenKey("FasTest", true));
        for (const std::int32_t value : samples) {
            // Written as "V-19" and read back as "v-19", so the lookup must ignore case.
            registry.WriteInteger("V" + std::to_string(value), value);
            EXPECT_EQ(registry.ReadInteger("v" + std::to_string(value)), value);  // its own write, any case
        }
    }
    // The writer has gone out of scope. A separate read-only accessor then checks each stored
    // value through the raw service. The 8-byte buffer leaves room for a longer value to show up
    // in `size`.
    TRegistry reader(service(), reg::kRead);
    ASSERT_TRUE(reader.OpenKeyReadOnly("FasTest"));
    for (const std::int32_t value : samples) {
        unsigned char data[8] = {};
        std::uint32_t size = sizeof data;
        Type type = Type::None;
        ASSERT_EQ(service().queryValue(reader.CurrentKey(), "V" + std::to_string(value), &type, data, &size),
                  Result::Success);
        EXPECT_EQ(type, Type::DWord);
        EXPECT_EQ(size, 4u);
        EXPECT_EQ(reader.ReadInteger("V" + std::to_string(value)), value);
    }
}

TEST_F(TRegistryTest, FailuresRaiseTheStoresMessages)
{
    struct Case {
        const char* what;
        // Before each case is read, the raw value replaces Top.
        Type type;           // the raw value put under FasTest\Rec as "Top"
        std::string data;
        bool openRecord;     // whether the record is the current key when reading
        const char* name;
        const char* message;
    };
    // Four bytes is the integer buffer. The 4-byte "abc\0" fits and is then refused for its type.
    // The 5-byte "abcd\0" and the 8-byte double word are refused as unreadable before their type
    // is looked at.
    const Case cases[] = {
        {"a short text fits the buffer", Type::String, std::string("abc", 4), true, "Top",
         "Invalid data type for 'Top'"},
        {"a longer text does not", Type::String, std::string("abcd", 5), true, "Top", "Failed to get data for 'Top'"},
        {"a missing value", Type::DWord, std::string("\x40\0\0\0", 4), true, "FontHeight",
         "Failed to get data for 'FontHeight'"},
        {"four bytes of another kind", Type::Binary, std::string("\x40\0\0\0", 4), true, "Top",
         "Invalid data type for 'Top'"},
        {"a double word too long", Type::DWord, std::string(8, '\1'), true, "Top", "Failed to get data for 'Top'"},
        {"no current key", Type::DWord, std::string("\x40\0\0\0", 4), false, "Top", "Failed to get data for 'Top'"},
    };
    for (const Case& c : cases) {
        putRaw("FasTest\\Rec", "Top", c.type, c.data);
        // A fresh read-only accessor per case, so no current key carries over from the previous
        // case.
        TRegistry registry(service(), reg::kRead);
        if (c.openRecord) {
            ASSERT_TRUE(registry.OpenKeyReadOnly("FasTest\\Rec"));
        }
        EXPECT_EQ(messageOf([&] { registry.ReadInteger(c.name); }), c.message) << c.what;
    }

    // With no current key, the write fails with the set-data message. The same happens after a
    // read-only open, next.
    TRegistry registry(service());
    EXPECT_EQ(messageOf([&] { registry.WriteInteger("Top", 1); }), "Failed to set data for 'Top'");
    ASSERT_TRUE(registry.OpenKeyReadOnly("FasTest\\Rec"));
    EXPECT_EQ(messageOf([&] { registry.WriteInteger("Left", 1); }), "Failed to set data for 'Left'");

    // A key can no longer be made beneath a current key that was deleted;
    // the message names the path exactly as passed.
    ASSERT_TRUE(registry.OpenKey("\\FasTest\\Doomed", true));
    // Deletes the key that is still the current one. The CreateKey that follows, relative to it,
    // must fail.
    ASSERT_TRUE(registry.DeleteKey("\\FasTest\\Doomed"));
    EXPECT_EQ(messageOf([&] { registry.CreateKey("Panels"); }), "Failed to create key Panels");
}

TEST_F(TRegistryTest, ADoubleWordStoredShortReadsWithoutStaleBytes)
{
    struct Case {
        std::string data;
        std::int32_t value;
    };
    // Little-endian bytes fill from the low end. "\x34\x12" gives 0x34 + 0x12·256 = 0x1234, and
    // the missing upper bytes must read as zero. Zero bytes give 0.
    for (const Case& c : {Case{std::string("\x34\x12", 2), 0x1234}, Case{std::string("\x7f", 1), 0x7f},
                          Case{std::string(), 0}}) {
        putRaw("FasTest", "Short", Type::DWord, c.data);
        TRegistry registry(service(), reg::kRead);
        ASSERT_TRUE(registry.OpenKeyReadOnly("FasTest"));
        EXPECT_EQ(registry.ReadInteger("Short"), c.value) << c.data.size() << " bytes";
    }
}

TEST_F(TRegistryTest, DeletingATreeRemovesEveryKeyBeneathIt)
{
    {
        TRegistry registry(service());
        // Leaves at depths from two to four below T, each holding a Top value. The leading
        // backslash makes every OpenKey start from the root whatever key the previous iteration
        // left open.
        for (const char* path : {"FasTest\\T\\A\\1", "FasTest\\T\\A\\2", "FasTest\\T\\A\\3", "FasTest\\T\\B",
                                 "FasTest\\T\\C\\1\\x", "FasTest\\T\\D", "FasTest\\T\\E"}) {
            ASSERT_TRUE(registry.OpenKey(std::string("\\") + path, true));
            registry.WriteInteger("Top", 1);
        }
        registry.CloseKey();
        ASSERT_TRUE(registry.OpenKey("FasTest", false));
        // T is relative to FasTest. Deleting it leaves FasTest current. A second delete of the
        // same path reports false.
        EXPECT_TRUE(registry.DeleteKey("T"));
        EXPECT_EQ(registry.CurrentPath(), "FasTest");
        EXPECT_FALSE(registry.KeyExists("T"));
        EXPECT_FALSE(registry.DeleteKey("T"));
    }
    // The listing holds FasTest alone, with no subkeys and no values left beneath it.
    EXPECT_EQ(listTree(service(), Key::CurrentUser, "FasTest"), "[FasTest]\n");
}

// A subkey with the longest name the store takes is deleted with the rest:
// the system registry under Wine takes one character more than the
// documented 255, the hive none.
TEST_F(TRegistryTest, DeletingATreeRemovesSubkeysWithTheLongestNamesTheStoreTakes)
{
    // Tries 255 and 256 characters. A name the store refuses is accepted only when it exceeds
    // kMaxKeyNameLength; that iteration then removes FasTest and moves on.
    for (const std::size_t length : {std::size_t{255}, std::size_t{256}}) {
        Key parent = Key::Null, key = Key::Null;
        ASSERT_EQ(service().createKey(Key::CurrentUser, "FasTest\\Long", reg::kAllAccess, &parent, nullptr),
                  Result::Success);
        const Result made = service().createKey(parent, std::string(length, 'k'), reg::kAllAccess, &key, nullptr);
        service().closeKey(parent);
        if (made != Result::Success) {
            EXPECT_GT(length, reg::kMaxKeyNameLength) << "the store refused a name of " << length;
            TRegistry cleanup(service());
            cleanup.DeleteKey("\\FasTest");
            continue;
        }
        service().closeKey(key);
        TRegistry registry(service());
        ASSERT_TRUE(registry.OpenKey("FasTest", false));
        EXPECT_TRUE(registry.DeleteKey("Long")) << length;
        EXPECT_FALSE(registry.KeyExists("Long")) << length;
        registry.CloseKey();
        // Leaves nothing for the next iteration's createKey of FasTest\Long to find.
        registry.DeleteKey("\\FasTest");
    }
}

// Whatever a store reports, the walk ends: at a name it cannot open, or at
// a depth so far beyond the platform's that the store must be leading it
// round. A tree it cannot walk it leaves exactly as it is.
TEST(TRegistryWalk, ATreeThatCannotBeWalkedIsLeftWhole)
{
    // The three child names given to EndlessTree, with nothing under them, one level, and two
    // levels.
    for (const char* child : {"", "Deeper", "Half\\Way"}) {
        EndlessTree store(child);
        {
            TRegistry registry(store);
            // The delete must report failure. The store's counters must show nothing deleted, at
            // most kMaxWalkDepth + 1 opens, and every opened key closed again.
            EXPECT_FALSE(registry.DeleteKey("FasTest")) << child;
        }
        EXPECT_EQ(store.deleted, 0) << child;
        EXPECT_LE(store.opened, static_cast<int>(reg::kMaxWalkDepth) + 1) << child;
        EXPECT_EQ(store.closed, store.opened) << child;
    }
}

TEST_F(TRegistryTest, ATreeDeletedAndWrittenAgainKeepsNothingOfTheOldOne)
{
    // Replaces FormAutoSize wholesale, then writes each value name with its index as the integer:
    // Top = 0, Left = 1, Extra = 2.
    auto writeTree = [this](const std::vector<std::string>& records, const std::vector<std::string>& values) {
        TRegistry registry(service());
        registry.SetRootKey(Key::CurrentUser);
        if (registry.KeyExists("FormAutoSize"))
            registry.DeleteKey("FormAutoSize");
        registry.CreateKey("FormAutoSize");
        for (const auto& record : records) {
            // After CreateKey, and after each CloseKey, no key is open. So "FormAutoSize" resolves
            // from the root, and each record is then opened or created beneath it.
            registry.OpenKey("FormAutoSize", false);
            registry.OpenKey(record, true);
            for (std::size_t i = 0; i < values.size(); ++i)
                registry.WriteInteger(values[i], static_cast<std::int32_t>(i));
            registry.CloseKey();
        }
    };
    // The first tree adds records, a nested key and a value that the second write must not carry
    // over.
    writeTree({"Label1", "Gone1", "Gone2\\Deeper"}, {"Top", "Left", "Extra"});
    writeTree({"Label1", "Shape1"}, {"Top", "Left"});
    EXPECT_EQ(listIntegerTree(service(), Key::CurrentUser, "FormAutoSize"),
              "[FormAutoSize]\n"
              "[FormAutoSize\\Label1]\nLeft = 1\nTop = 0\n"
              "[FormAutoSize\\Shape1]\nLeft = 1\nTop = 0\n");
}

TEST_F(TRegistryTest, SettingAnotherRootClosesTheCurrentKey)
{
    TRegistry setup(service());
    ASSERT_TRUE(setup.CreateKey("FasTest\\Other\\Inner"));
    Key other = Key::Null;
    // A raw handle to FasTest\Other, opened outside the accessor so that it can serve as a root.
    ASSERT_EQ(service().openKey(Key::CurrentUser, "FasTest\\Other", reg::kAllAccess, &other), Result::Success);

    TRegistry registry(service());
    ASSERT_TRUE(registry.OpenKey("FasTest", false));
    // Setting the root the accessor already has leaves its current key open.
    registry.SetRootKey(Key::CurrentUser);
    EXPECT_EQ(registry.CurrentPath(), "FasTest");
    // A different root closes the current key. Both the absolute "\Inner" and the relative "Inner"
    // then resolve against `other`.
    registry.SetRootKey(other);
    EXPECT_EQ(registry.CurrentKey(), Key::Null);
    EXPECT_TRUE(registry.KeyExists("\\Inner"));
    EXPECT_TRUE(registry.OpenKeyReadOnly("Inner"));
    registry.CloseKey();
    // Back to CurrentUser before the raw handle is closed, so the accessor no longer has `other`
    // as its root.
    registry.SetRootKey(Key::CurrentUser);
    service().closeKey(other);
}

}  // namespace
