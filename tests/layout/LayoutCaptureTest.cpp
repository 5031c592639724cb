// Capture at creation, on the program's own window: the reference geometry,
// the exact record tree, the fitting of the definition to other screens, and
// what survives a store that fails halfway.

#include "tests/support/HiveForTest.h"
#ifndef _WIN32
#include "tests/support/OtherConnection.h"
#endif
#include "tests/support/ToolkitTestSupport.h"
#include "toolkit/TApplication.h"
#include "app/TForm1.h"
#include "registry/TRegistry.h"
#include "tests/support/TreeListing.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using reg::Key;
using reg::Result;

namespace {

// The window as the program creates it: loaded, fitted, and OnCreate run.
std::unique_ptr<TForm1> createWindow()
{
    auto form = std::make_unique<TForm1>(nullptr);
    form->AfterConstruction();
    return form;
}

std::string tree(reg::Service& service) { return listIntegerTree(service, Key::CurrentUser, "FormAutoSize"); }

// The tree on a screen with the definition's metrics: 96 pixels per inch,
// text height 24, the platform's frame (so a client area of 792 by 573), a
// 9-point status-bar font.
const char* const kDefinitionTree = R"([FormAutoSize]
[FormAutoSize\Button1]
FontHeight = -16
FontSize = 12
Height = 49
Left = 128
Top = 64
Width = 129
[FormAutoSize\DBGrid1]
FontHeight = -16
FontSize = 12
Height = 345
Left = 344
Top = 192
Width = 441
[FormAutoSize\DBGrid1\Columns]
FontHeight0 = -16
FontHeight1 = -16
FontHeight2 = -16
FontHeight3 = -16
FontHeight4 = -16
FontSize0 = 12
FontSize1 = 12
FontSize2 = 12
FontSize3 = 12
FontSize4 = 12
TitleFontHeight0 = -19
TitleFontHeight1 = -19
TitleFontHeight2 = -19
TitleFontHeight3 = -19
TitleFontHeight4 = -19
TitleFontSize0 = 14
TitleFontSize1 = 14
TitleFontSize2 = 14
TitleFontSize3 = 14
TitleFontSize4 = 14
Width0 = 64
Width1 = 64
Width2 = 64
Width3 = 64
Width4 = 64
[FormAutoSize\Edit1]
FontHeight = -19
FontSize = 14
Height = 32
Left = 88
Top = 144
Width = 121
[FormAutoSize\Label1]
FontHeight = -19
FontSize = 14
Height = 24
Left = 64
Top = 112
Width = 56
[FormAutoSize\Memo1]
FontHeight = -19
FontSize = 14
Height = 89
Left = 440
Top = 72
Width = 185
[FormAutoSize\Panel1]
FontHeight = -19
FontSize = 14
Height = 73
Left = 88
Top = 400
Width = 185
[FormAutoSize\RadioButton1]
FontHeight = -19
FontSize = 14
Height = 17
Left = 240
Top = 144
Width = 113
[FormAutoSize\Shape1]
Height = 65
Left = 336
Top = 16
Width = 65
[FormAutoSize\StatusBar1]
FontHeight = -12
FontSize = 9
Height = 29
Left = 0
Top = 544
Width = 792
[FormAutoSize\StatusBar1\Panels]
0 = 100
1 = 60
2 = 50
[FormAutoSize\StringGrid1]
DefaultColWidth = 64
DefaultRowHeight = 24
FontHeight = -19
FontSize = 14
Height = 120
Left = 16
Top = 224
Width = 320
)";

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override { errorBoxes().clear(); }
    HiveForTest hive_;
};

TEST_F(CaptureTest, OnTheDefinitionsScreenRecordsTheDefinitionAndNothingElse)
{
    // An earlier run's tree with a record of a control that no longer
    // exists and a value no record has any more.
    {
        TRegistry old;
        old.OpenKey("FormAutoSize\\Gone\\Deeper", true);
        old.WriteInteger("Top", 1);
        old.OpenKey("\\FormAutoSize\\Button1", true);
        old.WriteInteger("Extra", 2);
    }
    const auto form = createWindow();
    EXPECT_EQ(form->RefWidth(), 800);
    EXPECT_EQ(form->RefHeight(), 600);
    EXPECT_EQ(form->RefPixelsPerInch(), 96);
    EXPECT_EQ(form->KeyName(), "FormAutoSize");
    EXPECT_EQ(tree(hive_.service()), kDefinitionTree);
    EXPECT_TRUE(errorBoxes().empty());
}

TEST_F(CaptureTest, ThePropertyProbeAnswersAsTheWindowIsBuilt)
{
    struct Case {
        const char* control;
        bool font, panels, columns, defaultColWidth, defaultRowHeight;
    };
    const Case cases[] = {
        {"Label1", true, false, false, false, false},     {"Shape1", false, false, false, false, false},
        {"Button1", true, false, false, false, false},    {"Memo1", true, false, false, false, false},
        {"Edit1", true, false, false, false, false},      {"RadioButton1", true, false, false, false, false},
        {"Panel1", true, false, false, false, false},     {"StatusBar1", true, true, false, false, false},
        {"DBGrid1", true, false, true, false, false},     {"StringGrid1", true, false, false, true, true},
    };
    const auto form = createWindow();
    for (const Case& c : cases) {
        const TComponent& control = *form->FindComponent(c.control);
        EXPECT_EQ(GetPropInfo(control, "Font") != nullptr, c.font) << c.control;
        EXPECT_EQ(GetPropInfo(control, "Panels") != nullptr, c.panels) << c.control;
        EXPECT_EQ(GetPropInfo(control, "Columns") != nullptr, c.columns) << c.control;
        EXPECT_EQ(GetPropInfo(control, "DefaultColWidth") != nullptr, c.defaultColWidth) << c.control;
        EXPECT_EQ(GetPropInfo(control, "DefaultRowHeight") != nullptr, c.defaultRowHeight) << c.control;
    }
    // The last probe of capture asked the string grid for its row height.
    ASSERT_NE(form->PropInfo(), nullptr);
    EXPECT_STREQ(form->PropInfo()->Name, "DefaultRowHeight");
}

// The fitting on screens other than the definition's, worked out by hand:
// scaling by the measured text height m over 24 rounds each edge; a font of
// the control's own has its point size scaled and rounded.
TEST_F(CaptureTest, OnOtherScreensRecordsTheFittedNumbers)
{
    struct Record {
        const char* path;
        const char* value;
        int expected;
    };
    struct Screen {
        int pixelsPerInch;
        int textHeight;  // of a 19-pixel font
        std::vector<Record> records;
    };
    const Screen screens[] = {
        // 120 ppi: the window font becomes -24, whose text is 30 high: m/d = 30/24.
        {120, 24, {
            {"Button1", "Left", 160}, {"Button1", "Top", 80}, {"Button1", "Width", 161}, {"Button1", "Height", 61},
            // -16 is 10 points at 120 ppi; 10 * 30/24 = 13 points = -22 pixels.
            {"Button1", "FontSize", 13}, {"Button1", "FontHeight", -22},
            // Label1: 11 points -> 14 points = -23 pixels; then it sizes itself to that font.
            {"Label1", "Left", 80}, {"Label1", "Top", 140}, {"Label1", "Width", 68}, {"Label1", "Height", 29},
            {"Label1", "FontHeight", -23},
            // Memo1 takes the window's font.
            {"Memo1", "Width", 231}, {"Memo1", "Height", 111}, {"Memo1", "FontHeight", -24}, {"Memo1", "FontSize", 14},
            // Edit1's height follows its font after the scaling: 30 + 8.
            {"Edit1", "Left", 110}, {"Edit1", "Top", 180}, {"Edit1", "Width", 151}, {"Edit1", "Height", 38},
            // The status bar keeps its height. The data grid now reaches beyond
            // the client area (to 981 by 671), so scroll bars show; the bar's
            // top and width are checked below, against the scroll bars' room.
            {"StatusBar1", "Left", 0}, {"StatusBar1", "Height", 29}, {"StatusBar1", "FontHeight", -15},
            {"StatusBar1", "FontSize", 9}, {"StatusBar1\\Panels", "0", 100},
            // The grids keep their cell sizes and the data grid its column fonts.
            {"DBGrid1", "Width", 551}, {"DBGrid1", "Height", 431}, {"DBGrid1", "FontHeight", -22},
            {"DBGrid1\\Columns", "Width0", 64}, {"DBGrid1\\Columns", "FontHeight4", -16},
            {"DBGrid1\\Columns", "FontSize4", 10}, {"DBGrid1\\Columns", "TitleFontHeight4", -19},
            {"DBGrid1\\Columns", "TitleFontSize4", 11},
            {"StringGrid1", "Left", 20}, {"StringGrid1", "Top", 280}, {"StringGrid1", "Width", 400},
            {"StringGrid1", "Height", 150}, {"StringGrid1", "DefaultColWidth", 64},
            {"StringGrid1", "DefaultRowHeight", 24}}},
        // 96 ppi with text 22 high: m/d = 22/24.
        {96, 22, {
            {"Button1", "Left", 117}, {"Button1", "Top", 59}, {"Button1", "Width", 119}, {"Button1", "Height", 45},
            {"Button1", "FontSize", 11}, {"Button1", "FontHeight", -15},
            {"Label1", "Left", 59}, {"Label1", "Top", 103}, {"Label1", "Width", 50}, {"Label1", "Height", 20},
            {"Label1", "FontSize", 13}, {"Label1", "FontHeight", -17},
            {"Edit1", "Height", 30}, {"Edit1", "FontHeight", -19},
            {"Shape1", "Left", 308}, {"Shape1", "Top", 15}, {"Shape1", "Width", 60}, {"Shape1", "Height", 59},
            {"StatusBar1", "Top", 544}, {"StatusBar1", "FontHeight", -12}}},
    };
    for (const Screen& screen : screens) {
        PinnedScreen pinned(screen.pixelsPerInch, screen.textHeight);
        const auto form = createWindow();
        EXPECT_EQ(form->RefWidth(), 800);
        EXPECT_EQ(form->RefHeight(), 600);
        EXPECT_EQ(form->RefPixelsPerInch(), screen.pixelsPerInch);
        TRegistry registry(reg::kRead);
        for (const Record& record : screen.records) {
            ASSERT_TRUE(registry.OpenKeyReadOnly(std::string("\\FormAutoSize\\") + record.path)) << record.path;
            EXPECT_EQ(registry.ReadInteger(record.value), record.expected)
                << screen.pixelsPerInch << "/" << screen.textHeight << " " << record.path << " " << record.value;
        }
    }
}

// Where the fitted controls reach beyond the client area, the status bar is
// recorded on the bottom edge of the client area that the scroll bars leave,
// as wide as it, and so in sight: at 120 ppi the data grid reaches to 981 by
// 671 of a client area of 792 by 573, and the bar is 29 high. It is not
// recorded at the foot of the scrolled area (642, 981 wide), over the grid's
// last 29 pixels and out of sight.
TEST_F(CaptureTest, AboveTheDefinitionsPixelsPerInchTheStatusBarIsRecordedInSight)
{
    PinnedScreen pinned(120, 24);
    const auto form = createWindow();
    const int scrollBar = 792 - form->ClientWidth();
    ASSERT_GT(scrollBar, 0);
    ASSERT_EQ(form->ClientHeight(), 573 - scrollBar);
    TRegistry registry(reg::kRead);
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\FormAutoSize\\StatusBar1"));
    EXPECT_EQ(registry.ReadInteger("Top"), 573 - scrollBar - 29);
    EXPECT_EQ(registry.ReadInteger("Left"), 0);
    EXPECT_EQ(registry.ReadInteger("Width"), 792 - scrollBar);
    EXPECT_EQ(registry.ReadInteger("Height"), 29);
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\FormAutoSize\\DBGrid1"));
    EXPECT_EQ(registry.ReadInteger("Top") + registry.ReadInteger("Height"), 671);
    EXPECT_EQ(registry.ReadInteger("Left") + registry.ReadInteger("Width"), 981);
}

// The hive behind another connection, every call passed on; the stores
// below change what they need.
class Forwarding : public reg::Service {
public:
    explicit Forwarding(std::unique_ptr<reg::Service> inner) : inner_(std::move(inner)) {}

    Result setValue(Key key, std::string_view name, reg::Type type, const void* data, std::uint32_t size) override
    {
        return inner_->setValue(key, name, type, data, size);
    }
    Result createKey(Key p, std::string_view s, reg::Access a, Key* r, reg::Disposition* d) override
    {
        return inner_->createKey(p, s, a, r, d);
    }
    Result openKey(Key p, std::string_view s, reg::Access a, Key* r) override { return inner_->openKey(p, s, a, r); }
    Result closeKey(Key k) override { return inner_->closeKey(k); }
    Result deleteKey(Key p, std::string_view s) override { return inner_->deleteKey(p, s); }
    Result queryValue(Key k, std::string_view n, reg::Type* t, void* d, std::uint32_t* s) override
    {
        return inner_->queryValue(k, n, t, d, s);
    }
    Result deleteValue(Key k, std::string_view n) override { return inner_->deleteValue(k, n); }
    Result enumKey(Key k, std::uint32_t i, char* n, std::uint32_t* l) override { return inner_->enumKey(k, i, n, l); }
    Result enumValue(Key k, std::uint32_t i, char* n, std::uint32_t* l, reg::Type* t, void* d,
                     std::uint32_t* s) override
    {
        return inner_->enumValue(k, i, n, l, t, d, s);
    }
    Result queryInfoKey(Key k, reg::KeyInfo* info) override { return inner_->queryInfoKey(k, info); }
    Result beginBatch(reg::BatchMode mode) override { return inner_->beginBatch(mode); }
    Result endBatch() override { return inner_->endBatch(); }

private:
    std::unique_ptr<reg::Service> inner_;
};

// Fails every value write from the n-th on, as a full disk would.
class FailingWrites final : public Forwarding {
public:
    FailingWrites(std::unique_ptr<reg::Service> inner, int failFrom) : Forwarding(std::move(inner)), left_(failFrom) {}

    Result setValue(Key key, std::string_view name, reg::Type type, const void* data, std::uint32_t size) override
    {
        if (--left_ <= 0)
            return Result::CantWrite;
        return Forwarding::setValue(key, name, type, data, size);
    }

private:
    int left_;
};

// Notes each value written, as "key path\value name" in the order of the
// writes; a handle's path is the one it was opened or made by.
class RecordingWrites final : public Forwarding {
public:
    RecordingWrites(std::unique_ptr<reg::Service> inner, std::vector<std::string>& writes)
        : Forwarding(std::move(inner)), writes_(writes)
    {}

    Result setValue(Key key, std::string_view name, reg::Type type, const void* data, std::uint32_t size) override
    {
        writes_.push_back(paths_[key] + "\\" + std::string(name));
        return Forwarding::setValue(key, name, type, data, size);
    }
    Result createKey(Key p, std::string_view s, reg::Access a, Key* r, reg::Disposition* d) override
    {
        return noted(p, s, r, Forwarding::createKey(p, s, a, r, d));
    }
    Result openKey(Key p, std::string_view s, reg::Access a, Key* r) override
    {
        return noted(p, s, r, Forwarding::openKey(p, s, a, r));
    }

private:
    Result noted(Key parent, std::string_view subKey, const Key* opened, Result result)
    {
        if (result == Result::Success) {
            const std::string& base = paths_[parent];
            paths_[*opened] =
                base.empty() || subKey.empty() ? base + std::string(subKey) : base + "\\" + std::string(subKey);
        }
        return result;
    }

    std::vector<std::string>& writes_;
    std::map<Key, std::string> paths_;  // the root's is empty
};

// A store that fails halfway keeps the writes before the failure, so their
// order is part of what capture leaves: a record's own values first, then
// the data grid's columns one after another, each in its fixed order.
TEST_F(CaptureTest, WritesEachRecordsValuesInTheirFixedOrder)
{
    std::vector<std::string> writes;
    hive_.replaceWith(std::make_unique<RecordingWrites>(hive_.openAnother(), writes));
    const auto form = createWindow();
    ASSERT_TRUE(errorBoxes().empty());

    std::vector<std::string> expected;
    for (const char* name : {"Top", "Left", "Width", "Height", "FontSize", "FontHeight"})
        expected.push_back(std::string("FormAutoSize\\DBGrid1\\") + name);
    for (int i = 0; i < 5; ++i) {
        for (const char* name : {"Width", "FontSize", "FontHeight", "TitleFontSize", "TitleFontHeight"})
            expected.push_back("FormAutoSize\\DBGrid1\\Columns\\" + std::string(name) + std::to_string(i));
    }
    std::vector<std::string> grid;
    for (const std::string& write : writes) {
        if (write.rfind("FormAutoSize\\DBGrid1\\", 0) == 0)
            grid.push_back(write);
    }
    EXPECT_EQ(grid, expected);
}

TEST_F(CaptureTest, AStoreThatFailsHalfwayKeepsWhatWasWrittenAndTheWindowStillOpens)
{
    // Label1's six values go in, then Shape1's Top; its Left is the eighth.
    hive_.replaceWith(std::make_unique<FailingWrites>(hive_.openAnother(), 8));
    const auto form = createWindow();
    EXPECT_EQ(errorBoxes(), std::vector<std::string>{"Failed to set data for 'Left'"});
    EXPECT_TRUE(form->Created());
    EXPECT_EQ(form->RefWidth(), 800);
    EXPECT_EQ(form->KeyName(), "FormAutoSize");

    const auto reader = hive_.openAnother();
    EXPECT_EQ(tree(*reader),
              "[FormAutoSize]\n"
              "[FormAutoSize\\Label1]\nFontHeight = -19\nFontSize = 14\nHeight = 24\nLeft = 64\nTop = 112\nWidth = 56\n"
              "[FormAutoSize\\Shape1]\nTop = 16\n");
}

#ifndef _WIN32
// Another program holds the store longer than capture waits: the start's
// records are not saved, the error box says so, and the old tree stays. (The
// system registry has no locks another program could hold.)
TEST_F(CaptureTest, RecordsTheStoreCouldNotSaveAreReportedAndTheOldTreeStays)
{
    {
        TRegistry old;
        old.OpenKey("FormAutoSize\\Button1", true);
        old.WriteInteger("Top", 1);
        old.Commit();
    }
    const std::string before = tree(hive_.service());
    // Another program reading keeps the records from being saved; another
    // writing keeps capture from starting. Either way capture gives up within
    // its bound, and the window opens with the box.
    struct Case {
        ReadLock::Kind lock;
        const char* message;
    };
    for (const Case& c :
         {Case{ReadLock::Kind::Shared,
               "Failed to save the changes to the registry: the registry is in use by another program."},
          Case{ReadLock::Kind::Exclusive, "Failed to create key FormAutoSize."}}) {
        errorBoxes().clear();
        {
            ReadLock other(hive_.path(), c.lock);
            ASSERT_TRUE(other.held());
            const auto form = createWindow();
            EXPECT_TRUE(form->Created());
            EXPECT_EQ(errorBoxes(), std::vector<std::string>{c.message});
        }
        EXPECT_EQ(tree(hive_.service()), before);
    }
}
#endif

}  // namespace
