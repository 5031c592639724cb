// What the accessor and the tools rely on from any registry service. The same
// suite runs against the SQLite hive and against the system's registry calls,
// so it uses nothing but the service interface and the "FasTest" key.

#include "tests/registry/ServiceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using reg::Disposition;
using reg::Key;
using reg::Result;
using reg::Type;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

class ServiceTest : public ServiceFixture {
protected:
    Key create(const std::string& path, reg::Access access = reg::kAllAccess)
    {
        Key key = Key::Null;
        EXPECT_EQ(service().createKey(Key::CurrentUser, path, access, &key, nullptr), Result::Success) << path;
        keep(key);
        return key;
    }

    Key open(const std::string& path, reg::Access access = reg::kAllAccess)
    {
        Key key = Key::Null;
        EXPECT_EQ(service().openKey(Key::CurrentUser, path, access, &key), Result::Success) << path;
        keep(key);
        return key;
    }

    Result openResult(const std::string& path)
    {
        Key key = Key::Null;
        const Result result = service().openKey(Key::CurrentUser, path, reg::kRead, &key);
        if (result == Result::Success)
            service().closeKey(key);
        return result;
    }

    void set(Key key, const std::string& name, Type type, const Bytes& data)
    {
        ASSERT_EQ(service().setValue(key, name, type, data.data(), static_cast<std::uint32_t>(data.size())),
                  Result::Success)
            << name;
    }
};

TEST_F(ServiceTest, PathsResolveWithoutRegardToCaseAndReportDisposition)
{
    enum class Call { Create, Open };
    struct Step {
        Call call;
        const char* path;
        Result result;
        Disposition disposition;
    };
    const Step steps[] = {
        {Call::Create, "FasTest\\Alpha\\Beta", Result::Success, Disposition::CreatedNewKey},
        {Call::Create, "fastest\\ALPHA\\beta", Result::Success, Disposition::OpenedExistingKey},
        {Call::Create, "FasTest\\Alpha\\Gamma", Result::Success, Disposition::CreatedNewKey},
        {Call::Open, "FASTEST\\alpha\\BETA", Result::Success, {}},
        {Call::Open, "FasTest\\Alpha\\Missing", Result::FileNotFound, {}},
        {Call::Open, "FasTest\\Missing\\Beta", Result::FileNotFound, {}},
        {Call::Open, "\\FasTest", Result::BadPathname, {}},
        {Call::Create, "\\FasTest\\Delta", Result::BadPathname, {}},
    };
    for (const Step& step : steps) {
        Key key = Key::Null;
        Disposition disposition{};
        const Result result =
            step.call == Call::Create
                ? service().createKey(Key::CurrentUser, step.path, reg::kAllAccess, &key, &disposition)
                : service().openKey(Key::CurrentUser, step.path, reg::kAllAccess, &key);
        EXPECT_EQ(result, step.result) << step.path;
        if (result == Result::Success) {
            if (step.call == Call::Create) {
                EXPECT_EQ(disposition, step.disposition) << step.path;
            }
            service().closeKey(key);
        }
    }
    EXPECT_EQ(subkeys(open("FasTest\\Alpha")), (std::vector<std::string>{"Beta", "Gamma"}));
    EXPECT_EQ(openResult("FasTest\\Delta"), Result::FileNotFound);
}

TEST_F(ServiceTest, ValuesComeBackExactlyAsWritten)
{
    struct Case {
        const char* name;
        Type type;
        Bytes data;
    };
    const Case cases[] = {
        {"Top", Type::DWord, {0x40, 0, 0, 0}},
        {"ShortWord", Type::DWord, {0x34, 0x12}},
        {"EmptyWord", Type::DWord, {}},
        {"LongWord", Type::DWord, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"Text", Type::String, bytesOf(std::string("Top", 4))},
        {"Lines", Type::MultiString, bytesOf(std::string("a\0bc\0\0", 6))},
        {"Blob", Type::Binary, {0xde, 0xad, 0xbe}},
        {"EmptyBlob", Type::Binary, {}},
        {"Quad", Type::QWord, {1, 0, 0, 0, 0, 0, 0, 0x80}},
        {"", Type::String, bytesOf(std::string("default", 8))},
    };
    const Key key = create("FasTest\\Values");
    for (const Case& c : cases)
        set(key, c.name, c.type, c.data);
    for (const Case& c : cases) {
        Bytes data(64, 0xcc);
        auto size = static_cast<std::uint32_t>(data.size());
        Type type = Type::None;
        ASSERT_EQ(service().queryValue(key, c.name, &type, data.data(), &size), Result::Success) << c.name;
        data.resize(size);
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(data, c.data) << c.name;
    }
    reg::KeyInfo info;
    ASSERT_EQ(service().queryInfoKey(key, &info), Result::Success);
    EXPECT_EQ(info.values, std::size(cases));
    // Text is kept as UTF-16 and counted so: the 8-byte default text is 16.
    EXPECT_EQ(info.maxValueLen, 16u);
    EXPECT_EQ(info.maxValueNameLen, 9u);
}

// However the empty name is spelt (a view without a pointer, empty text, a
// name that ends at once at a NUL), it names the one default value.
TEST_F(ServiceTest, EverySpellingOfTheEmptyNameIsTheDefaultValue)
{
    const Key key = create("FasTest");
    const std::string_view spellings[] = {std::string_view{}, std::string_view(""), std::string_view("\0Top", 4)};
    for (std::size_t written = 0; written < std::size(spellings); ++written) {
        const Bytes data{static_cast<unsigned char>(written + 1)};
        ASSERT_EQ(service().setValue(key, spellings[written], Type::Binary, data.data(), 1), Result::Success)
            << written;
        for (std::size_t read = 0; read < std::size(spellings); ++read) {
            Bytes buffer(4);
            std::uint32_t size = 4;
            ASSERT_EQ(service().queryValue(key, spellings[read], nullptr, buffer.data(), &size), Result::Success)
                << written << " read as " << read;
            buffer.resize(size);
            EXPECT_EQ(buffer, data) << written << " read as " << read;
        }
    }
    char name[8];
    std::uint32_t nameLen = sizeof name;
    ASSERT_EQ(service().enumValue(key, 0, name, &nameLen, nullptr, nullptr, nullptr), Result::Success);
    EXPECT_EQ(nameLen, 0u);
    nameLen = sizeof name;
    EXPECT_EQ(service().enumValue(key, 1, name, &nameLen, nullptr, nullptr, nullptr), Result::NoMoreItems);
    EXPECT_EQ(service().deleteValue(key, std::string_view{}), Result::Success);
    EXPECT_EQ(service().deleteValue(key, ""), Result::FileNotFound);
}

// A size with no data to read it from is refused as an access the call
// cannot make, not as a malformed argument, and the value is neither made
// nor changed. (No data for no bytes is an empty value, as above.)
TEST_F(ServiceTest, ASizeWithoutDataIsRefusedAndChangesNoValue)
{
    const Key key = create("FasTest");
    const struct {
        const char* name;
        Result read;
        Bytes data;
    } cases[] = {
        {"Kept", Result::Success, {1, 2, 3, 4}},
        {"Missing", Result::FileNotFound, {}},
    };
    set(key, "Kept", Type::Binary, cases[0].data);
    for (const auto& c : cases) {
        EXPECT_EQ(service().setValue(key, c.name, Type::Binary, nullptr, 4), Result::NoAccess) << c.name;
        Bytes data(8);
        auto size = static_cast<std::uint32_t>(data.size());
        EXPECT_EQ(service().queryValue(key, c.name, nullptr, data.data(), &size), c.read) << c.name;
        if (c.read == Result::Success) {
            data.resize(size);
            EXPECT_EQ(data, c.data) << c.name;
        }
    }
}

TEST_F(ServiceTest, QueryReportsTheSizeNeededWhenTheBufferIsShort)
{
    const Key key = create("FasTest");
    set(key, "Blob", Type::Binary, {1, 2, 3, 4, 5, 6, 7, 8});
    struct Case {
        bool withBuffer;
        std::uint32_t room;
        Result result;
    };
    for (const Case c : {Case{false, 0, Result::Success}, Case{true, 4, Result::MoreData},
                         Case{true, 8, Result::Success}, Case{true, 16, Result::Success}}) {
        Bytes data(16, 0);
        std::uint32_t size = c.room;
        Type type = Type::None;
        EXPECT_EQ(service().queryValue(key, "Blob", &type, c.withBuffer ? data.data() : nullptr, &size), c.result)
            << c.room;
        EXPECT_EQ(size, 8u) << c.room;
        EXPECT_EQ(type, Type::Binary) << c.room;
        if (c.result == Result::Success && c.withBuffer) {
            EXPECT_EQ(Bytes(data.begin(), data.begin() + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
        }
    }
    std::uint32_t size = 0;
    EXPECT_EQ(service().queryValue(key, "Missing", nullptr, nullptr, &size), Result::FileNotFound);
}

TEST_F(ServiceTest, ValueNamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    const Key key = create("FasTest");
    set(key, "Top", Type::DWord, {1, 0, 0, 0});
    set(key, "TOP", Type::DWord, {2, 0, 0, 0});
    Bytes data(4);
    std::uint32_t size = 4;
    ASSERT_EQ(service().queryValue(key, "top", nullptr, data.data(), &size), Result::Success);
    EXPECT_EQ(data, (Bytes{2, 0, 0, 0}));

    char name[16];
    std::uint32_t nameLen = sizeof name;
    ASSERT_EQ(service().enumValue(key, 0, name, &nameLen, nullptr, nullptr, nullptr), Result::Success);
    EXPECT_EQ(std::string(name, nameLen), "Top");
    nameLen = sizeof name;
    EXPECT_EQ(service().enumValue(key, 1, name, &nameLen, nullptr, nullptr, nullptr), Result::NoMoreItems);

    EXPECT_EQ(service().deleteValue(key, "tOP"), Result::Success);
    EXPECT_EQ(service().deleteValue(key, "Top"), Result::FileNotFound);
}

TEST_F(ServiceTest, EnumerationListsEverySubkeyOnceAndReportsShortBuffers)
{
    const Key key = create("FasTest");
    for (const char* name : {"Charlie", "alpha", "Bravo"})
        create(std::string("FasTest\\") + name);
    EXPECT_EQ(subkeys(key), (std::vector<std::string>{"alpha", "Bravo", "Charlie"}));

    char name[8];
    std::uint32_t length = 7;  // "Charlie" and its terminator need eight
    EXPECT_EQ(service().enumKey(key, 2, name, &length), Result::MoreData);
    length = 8;
    EXPECT_EQ(service().enumKey(key, 2, name, &length), Result::Success);
    EXPECT_EQ(length, 7u);

    reg::KeyInfo info;
    ASSERT_EQ(service().queryInfoKey(key, &info), Result::Success);
    EXPECT_EQ(info.subKeys, 3u);
    EXPECT_EQ(info.maxSubKeyLen, 7u);
    EXPECT_EQ(info.values, 0u);
}

// An index counts in the store as it is now: after the key's subkeys or
// values changed, asking for the next index does not go on from the name
// the last answer gave.
TEST_F(ServiceTest, AnEnumerationAfterAChangeCountsInTheChangedKey)
{
    enum class Change { AddBefore, RemoveBefore, AddAfter };
    struct Case {
        Change change;
        std::uint32_t index;  // asked for after the change, having had 0 and 1
        const char* name;     // "" for no more items
    };
    const Case cases[] = {
        {Change::AddBefore, 2, "b"},     // a0 b c: a0 comes first now
        {Change::RemoveBefore, 1, "c"},  // b c: c moves up to where b was
        {Change::RemoveBefore, 2, ""},
        {Change::AddAfter, 2, "bb"},
    };
    for (const Case& c : cases) {
        const Key keys = create("FasTest\\Keys");
        const Key values = create("FasTest\\Values");
        for (const char* name : {"a", "b", "c"}) {
            create(std::string("FasTest\\Keys\\") + name);
            set(values, name, Type::DWord, {1, 0, 0, 0});
        }
        char name[8];
        std::uint32_t length = sizeof name;
        ASSERT_EQ(service().enumKey(keys, 0, name, &length), Result::Success);
        length = sizeof name;
        ASSERT_EQ(service().enumKey(keys, 1, name, &length), Result::Success);
        length = sizeof name;
        ASSERT_EQ(service().enumValue(values, 0, name, &length, nullptr, nullptr, nullptr), Result::Success);
        length = sizeof name;
        ASSERT_EQ(service().enumValue(values, 1, name, &length, nullptr, nullptr, nullptr), Result::Success);
        switch (c.change) {
        case Change::AddBefore:
            create("FasTest\\Keys\\a0");
            set(values, "a0", Type::DWord, {1, 0, 0, 0});
            break;
        case Change::RemoveBefore:
            ASSERT_EQ(service().deleteKey(keys, "a"), Result::Success);
            ASSERT_EQ(service().deleteValue(values, "a"), Result::Success);
            break;
        case Change::AddAfter:
            create("FasTest\\Keys\\bb");
            set(values, "bb", Type::DWord, {1, 0, 0, 0});
            break;
        }
        const Result expected = *c.name ? Result::Success : Result::NoMoreItems;
        length = sizeof name;
        EXPECT_EQ(service().enumKey(keys, c.index, name, &length), expected) << static_cast<int>(c.change);
        if (expected == Result::Success) {
            EXPECT_EQ(std::string(name, length), c.name) << static_cast<int>(c.change);
        }
        length = sizeof name;
        EXPECT_EQ(service().enumValue(values, c.index, name, &length, nullptr, nullptr, nullptr), expected)
            << static_cast<int>(c.change);
        if (expected == Result::Success) {
            EXPECT_EQ(std::string(name, length), c.name) << static_cast<int>(c.change);
        }
        for (const char* path : {"FasTest\\Keys\\a", "FasTest\\Keys\\a0", "FasTest\\Keys\\b", "FasTest\\Keys\\bb",
                                 "FasTest\\Keys\\c", "FasTest\\Keys", "FasTest\\Values"})
            service().deleteKey(Key::CurrentUser, path);
    }
}

TEST_F(ServiceTest, DeletingAKeyIsRefusedWhileItHasSubkeys)
{
    create("FasTest\\Parent\\Child");
    const Key root = Key::CurrentUser;
    EXPECT_EQ(service().deleteKey(root, "FasTest\\Parent"), Result::AccessDenied);
    EXPECT_EQ(service().deleteKey(root, "FasTest\\Missing"), Result::FileNotFound);
    EXPECT_EQ(service().deleteKey(root, "FasTest\\Parent\\Child"), Result::Success);
    EXPECT_EQ(openResult("FasTest\\Parent\\Child"), Result::FileNotFound);
    EXPECT_EQ(service().deleteKey(root, "FasTest\\Parent"), Result::Success);
    EXPECT_EQ(openResult("FasTest\\Parent"), Result::FileNotFound);
}

TEST_F(ServiceTest, AHandleToADeletedKeyAnswersKeyDeleted)
{
    Key stale = Key::Null;
    ASSERT_EQ(service().createKey(Key::CurrentUser, "FasTest\\Gone", reg::kAllAccess, &stale, nullptr),
              Result::Success);
    ASSERT_EQ(service().deleteKey(Key::CurrentUser, "FasTest\\Gone"), Result::Success);
    create("FasTest\\Gone");  // a new key of the same name is another key

    const Bytes data{1, 0, 0, 0};
    std::uint32_t size = 4;
    Bytes buffer(4);
    char name[16];
    std::uint32_t nameLen = sizeof name;
    reg::KeyInfo info;
    Key sub = Key::Null;
    EXPECT_EQ(service().setValue(stale, "Top", Type::DWord, data.data(), 4), Result::KeyDeleted);
    EXPECT_EQ(service().queryValue(stale, "Top", nullptr, buffer.data(), &size), Result::KeyDeleted);
    EXPECT_EQ(service().enumKey(stale, 0, name, &nameLen), Result::KeyDeleted);
    EXPECT_EQ(service().queryInfoKey(stale, &info), Result::KeyDeleted);
    EXPECT_EQ(service().createKey(stale, "Sub", reg::kAllAccess, &sub, nullptr), Result::KeyDeleted);

    EXPECT_EQ(service().closeKey(stale), Result::Success);
    EXPECT_EQ(service().queryValue(stale, "Top", nullptr, buffer.data(), &size), Result::InvalidHandle);
    EXPECT_EQ(service().closeKey(stale), Result::InvalidHandle);
}

// A store either takes an abandoned batch back, or says that it cannot and
// keeps each call as it was made (the system registry, whose calls are each
// final), and says so for an empty batch as well. Either way the batch is
// over, and the next one begins and ends as any.
TEST_F(ServiceTest, AnAbandonedBatchIsTakenBackOrSaidToStand)
{
    const Key key = create("FasTest");
    set(key, "Top", Type::DWord, {1, 0, 0, 0});
    ASSERT_EQ(service().beginBatch(reg::BatchMode::Write), Result::Success);
    const Result empty = service().abandonBatch();
    ASSERT_TRUE(empty == Result::Success || empty == Result::NotSupported) << reg::describe(empty);

    ASSERT_EQ(service().beginBatch(reg::BatchMode::Write), Result::Success);
    set(key, "Top", Type::DWord, {2, 0, 0, 0});
    create("FasTest\\Made");
    EXPECT_EQ(service().abandonBatch(), empty);
    const bool stands = empty == Result::NotSupported;
    EXPECT_EQ(openResult("FasTest\\Made"), stands ? Result::Success : Result::FileNotFound);
    Bytes top(4);
    std::uint32_t size = 4;
    EXPECT_EQ(service().queryValue(key, "Top", nullptr, top.data(), &size), Result::Success);
    EXPECT_EQ(top, (Bytes{stands ? std::uint8_t{2} : std::uint8_t{1}, 0, 0, 0}));

    ASSERT_EQ(service().beginBatch(reg::BatchMode::Write), Result::Success);
    set(key, "Top", Type::DWord, {3, 0, 0, 0});
    EXPECT_EQ(service().endBatch(), Result::Success);
    size = 4;
    EXPECT_EQ(service().queryValue(key, "Top", nullptr, top.data(), &size), Result::Success);
    EXPECT_EQ(top, (Bytes{3, 0, 0, 0}));
}

TEST_F(ServiceTest, AHandleCanDoOnlyWhatItWasOpenedFor)
{
    create("FasTest\\Rights");
    const Key reader = open("FasTest\\Rights", reg::kRead);
    const Key writer = open("FasTest\\Rights", reg::kSetValue);
    const Bytes data{7, 0, 0, 0};
    EXPECT_EQ(service().setValue(reader, "Top", Type::DWord, data.data(), 4), Result::AccessDenied);
    EXPECT_EQ(service().setValue(writer, "Top", Type::DWord, data.data(), 4), Result::Success);
    Bytes buffer(4);
    std::uint32_t size = 4;
    EXPECT_EQ(service().queryValue(writer, "Top", nullptr, buffer.data(), &size), Result::AccessDenied);
    EXPECT_EQ(service().queryValue(reader, "Top", nullptr, buffer.data(), &size), Result::Success);
    EXPECT_EQ(buffer, data);
}

// The platform opens a handle asked for with generic rights with the key
// rights they stand for, and one asked for with the most allowed with every
// right the user has, which over their own keys is all of them.
TEST_F(ServiceTest, GenericRightsGiveTheKeyRightsTheyStandFor)
{
    const Key base = create("FasTest\\Generic\\Sub");
    const Bytes data{7, 0, 0, 0};
    struct Case {
        const char* what;
        reg::Access access;
        bool reads;
        bool writes;
    };
    const Case cases[] = {
        {"generic read", reg::kGenericRead, true, false},
        {"generic execute", reg::kGenericExecute, true, false},
        {"generic write", reg::kGenericWrite, false, true},
        {"generic read and write", reg::kGenericRead | reg::kGenericWrite, true, true},
        {"generic all", reg::kGenericAll, true, true},
        {"maximum allowed", reg::kMaximumAllowed, true, true},
    };
    set(base, "Top", Type::DWord, data);
    for (const Case& c : cases) {
        const Key key = open("FasTest\\Generic", c.access);
        const Result read = c.reads ? Result::Success : Result::AccessDenied;
        const Result write = c.writes ? Result::Success : Result::AccessDenied;
        Key sub = Key::Null;
        ASSERT_EQ(service().openKey(key, "Sub", c.access, &sub), Result::Success) << c.what;
        keep(sub);
        Bytes buffer(4);
        std::uint32_t size = 4;
        EXPECT_EQ(service().queryValue(sub, "Top", nullptr, buffer.data(), &size), read) << c.what;
        char name[16];
        std::uint32_t length = sizeof name;
        EXPECT_EQ(service().enumValue(sub, 0, name, &length, nullptr, nullptr, nullptr), read) << c.what;
        length = sizeof name;
        EXPECT_EQ(service().enumKey(key, 0, name, &length), read) << c.what;
        // Without the right to query, Wine still answers the key's
        // information, which Microsoft documents as needing it; only the
        // reading handles are held to it here.
        reg::KeyInfo info;
        if (c.reads) {
            EXPECT_EQ(service().queryInfoKey(key, &info), Result::Success) << c.what;
        }
        EXPECT_EQ(service().setValue(key, "Left", Type::DWord, data.data(), 4), write) << c.what;
    }
}

// Opening no path at the predefined root gives the root itself back, as the
// platform documents, with all its rights whatever was asked; closing it
// leaves the root usable.
TEST_F(ServiceTest, OpeningNoPathAtTheRootGivesTheRootItself)
{
    create("FasTest\\Seen");
    Key root = Key::Null;
    ASSERT_EQ(service().openKey(Key::CurrentUser, "", reg::kQueryValue, &root), Result::Success);
    EXPECT_EQ(root, Key::CurrentUser);
    Key seen = Key::Null;
    EXPECT_EQ(service().openKey(root, "FasTest\\Seen", reg::kRead, &seen), Result::Success);
    keep(seen);
    char name[256];
    std::uint32_t length = sizeof name;
    EXPECT_EQ(service().enumKey(root, 0, name, &length), Result::Success);
    EXPECT_EQ(service().closeKey(root), Result::Success);
    EXPECT_EQ(openResult("FasTest\\Seen"), Result::Success);
}

// What the system registry does at its edges, held here so that the hive
// keeps doing the same: the narrow calls' 260-character path buffer, names of
// at most 255 characters, making keys beneath a read-only handle (the key's
// security decides, not the handle's mask), an empty path reported as a new
// key, and the enumeration order.
TEST_F(ServiceTest, EdgesBehaveAsOnTheSystemRegistry)
{
    const Key base = create("FasTest");
    struct Case {
        std::string path;
        Result result;
    };
    const Case cases[] = {
        {std::string(200, 'p') + "\\" + std::string(59, 'q'), Result::Success},   // 260 in all
        {std::string(200, 'p') + "\\" + std::string(60, 'q'), Result::MoreData},  // 261
        {std::string(255, 'n'), Result::Success},
        {std::string(257, 'n'), Result::InvalidParameter},
    };
    for (const Case& c : cases) {
        Key key = Key::Null;
        EXPECT_EQ(service().createKey(base, c.path, reg::kAllAccess, &key, nullptr), c.result) << c.path.size();
        if (key != Key::Null)
            service().closeKey(key);
    }

    const Key reader = open("FasTest", reg::kRead);
    Key made = Key::Null;
    reg::Disposition disposition{};
    EXPECT_EQ(service().createKey(reader, "MadeThroughAReader", reg::kAllAccess, &made, nullptr), Result::Success);
    keep(made);
    EXPECT_EQ(service().createKey(base, "", reg::kAllAccess, &made, &disposition), Result::Success);
    keep(made);
    EXPECT_EQ(disposition, reg::Disposition::CreatedNewKey);

    const Key order = create("FasTest\\Order");
    for (const char* name : {"zeta", "Alpha", "_x", "beta"}) {
        set(order, name, Type::DWord, {1, 0, 0, 0});
        create(std::string("FasTest\\Order\\") + name);
    }
    const std::vector<std::string> expected{"_x", "Alpha", "beta", "zeta"};
    EXPECT_EQ(subkeys(order), expected);
    std::vector<std::string> values;
    for (std::uint32_t index = 0;; ++index) {
        char name[16];
        std::uint32_t length = sizeof name;
        if (service().enumValue(order, index, name, &length, nullptr, nullptr, nullptr) != Result::Success)
            break;
        values.emplace_back(name, length);
    }
    EXPECT_EQ(values, expected);
}

}  // namespace
