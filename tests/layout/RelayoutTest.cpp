// Re-layout on the program's own window: the scaled values at several sizes,
// no drift across any sequence of sizes, and what damaged records do.

#include "tests/support/HiveForTest.h"
#include "tests/layout/LaidOutWindow.h"
#ifndef _WIN32
#include "tests/support/OtherConnection.h"
#endif
#include "tests/support/ToolkitTestSupport.h"
#include "tests/support/RecordedValues.h"
#include "layout/Relayout.h"
#include "toolkit/TApplication.h"
#include "app/TForm1.h"
#include "registry/ERegistryException.h"
#ifndef _WIN32
#include "registry/SqliteHive.h"
#endif
#include "registry/TRegistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <memory>

using reg::Key;
using reg::Type;

namespace {

// The recorded values that a pass reads back, named as held() names them.
Values recorded(const Values& names) { return recordedValues(names); }

class RelayoutTest : public ::testing::Test {
protected:
    void SetUp() override { errorBoxes().clear(); }

    void damage(const std::function<void(reg::Service&, Key)>& change, const std::string& path)
    {
        Key key = Key::Null;
        ASSERT_EQ(hive_.service().openKey(Key::CurrentUser, "FormAutoSize\\" + path, reg::kAllAccess, &key),
                  reg::Result::Success);
        change(hive_.service(), key);
        hive_.service().closeKey(key);
    }

    HiveForTest hive_;
};

TEST_F(RelayoutTest, AtTheReferenceSizeEveryRecordedValueComesBack)
{
    const auto form = createWindow();
    ASSERT_EQ(form->StringGrid1->ColWidths(2), 58);
    resize(*form, 800, 600);
    const Values now = held(*form);
    EXPECT_EQ(now, recorded(now));
    for (int column = 0; column < form->StringGrid1->ColCount(); ++column)
        EXPECT_EQ(form->StringGrid1->ColWidths(column), 64) << column;
    EXPECT_TRUE(errorBoxes().empty());
}

TEST_F(RelayoutTest, HalfTheSizeGivesTheTruncatedHalves)
{
    const auto form = createWindow();
    resize(*form, 400, 300);
    const Values now = held(*form);
    EXPECT_EQ(now.at("Button1\\Top"), 32);
    EXPECT_EQ(now.at("Button1\\Left"), 64);
    EXPECT_EQ(now.at("Button1\\Width"), 64);
    EXPECT_EQ(now.at("Button1\\Height"), 24);
    EXPECT_EQ(now.at("Button1\\FontHeight"), -8);
    EXPECT_EQ(now.at("Memo1\\FontHeight"), -9);  // -9.5 truncated toward zero
    EXPECT_EQ(now.at("StatusBar1\\Panels\\0"), 50);
    EXPECT_EQ(now.at("StatusBar1\\Panels\\1"), 30);
    EXPECT_EQ(now.at("StatusBar1\\Panels\\2"), 25);
    // The status bar is back on the bottom edge at the client area's width
    // (392 by 273 inside the frame) with its scaled height.
    EXPECT_EQ(now.at("StatusBar1\\Height"), 14);
    EXPECT_EQ(now.at("StatusBar1\\Top"), 273 - 14);
    EXPECT_EQ(now.at("StatusBar1\\Width"), 392);
    EXPECT_EQ(form->StringGrid1->ColWidths(2), 32);
    EXPECT_TRUE(errorBoxes().empty());
}

TEST_F(RelayoutTest, TwiceTheSizeDoublesEveryValue)
{
    const auto form = createWindow();
    const Values before = recorded(held(*form));
    resize(*form, 1600, 1200);
    const Values now = held(*form);
    for (const auto& [path, value] : before) {
        // Where the class library has the last word: the bar's alignment and
        // the edit box's height, which follows its new font.
        if (path == "StatusBar1\\Top" || path == "StatusBar1\\Width" || path == "Edit1\\Height")
            continue;
        EXPECT_EQ(now.at(path), 2 * value) << path;
    }
    EXPECT_EQ(now.at("StatusBar1\\Top"), 1173 - 58);
    EXPECT_EQ(now.at("StatusBar1\\Width"), 1592);
    // The doubled font, -38, is 38 * 24/19 = 48 high on the pinned screen,
    // and the border adds 8.
    EXPECT_EQ(now.at("Edit1\\Height"), 56);
}

TEST_F(RelayoutTest, AnySequenceOfSizesEndingAtTheReferenceRestoresEveryValue)
{
    const std::vector<std::vector<std::pair<int, int>>> sequences = {
        {{400, 300}},
        {{799, 601}, {13, 7}},
        {{1, 1}},
        {{2, 2}, {3, 5}, {1600, 1200}},
        {{16000, 12000}},
        {{100000, 3}, {3, 100000}},
        {{801, 599}, {802, 598}, {803, 597}, {804, 596}},
    };
    for (const auto& sequence : sequences) {
        const auto form = createWindow();
        const Values reference = recorded(held(*form));
        for (const auto& [width, height] : sequence)
            resize(*form, width, height);
        resize(*form, 800, 600);
        EXPECT_EQ(held(*form), reference) << sequence.size() << " sizes from " << sequence.front().first;
    }
    EXPECT_TRUE(errorBoxes().empty());
}

TEST_F(RelayoutTest, DamagedRecordsStopThePassWithTheirMessageAndLeaveLaterControlsAlone)
{
    auto setRaw = [](const char* name, Type type, std::string data) {
        return [=](reg::Service& service, Key key) {
            service.setValue(key, name, type, data.data(), static_cast<std::uint32_t>(data.size()));
        };
    };
    auto deleteValue = [](const char* name) {
        return [=](reg::Service& service, Key key) { service.deleteValue(key, name); };
    };
    auto deleteKey = [](const char* name) {
        return [=](reg::Service& service, Key key) { service.deleteKey(key, name); };
    };
    auto setInteger = [](const char* name, std::int32_t value) {
        return [=](reg::Service& service, Key key) {
            service.setValue(key, name, Type::DWord, &value, 4);
        };
    };
    struct Case {
        const char* what;
        const char* record;
        std::function<void(reg::Service&, Key)> change;
        const char* message;  // empty: none
        std::vector<const char*> scaled;   // controls whose Left is scaled after the pass
        std::vector<const char*> untouched;
    };
    const Case cases[] = {
        {"a record deleted", "", deleteKey("Shape1"), "", {"Label1", "Button1", "Memo1", "StringGrid1"}, {"Shape1"}},
        {"a font height deleted", "Button1", deleteValue("FontHeight"), "Failed to get data for 'FontHeight'",
         {"Label1", "Button1"}, {"Memo1", "Edit1", "StringGrid1"}},
        {"Top as a short text", "Memo1", setRaw("Top", Type::String, std::string("abc", 4)),
         "Invalid data type for 'Top'", {"Button1"}, {"Memo1", "Edit1"}},
        {"Top as a long text", "Memo1", setRaw("Top", Type::String, std::string("abcd", 5)),
         "Failed to get data for 'Top'", {"Button1"}, {"Memo1", "Edit1"}},
        {"Width of another kind", "Memo1", setRaw("Width", Type::Binary, std::string(4, '\x10')),
         "Invalid data type for 'Width'", {"Button1"}, {"Memo1"}},
        {"the panels deleted", "StatusBar1", deleteKey("Panels"), "Failed to get data for '0'", {"Panel1"},
         {"DBGrid1", "StringGrid1"}},
        {"the columns deleted", "DBGrid1", deleteKey("Columns"), "Failed to get data for 'Width0'", {"DBGrid1"},
         {"StringGrid1"}},
        {"values at the 32-bit limits", "Button1",
         [&](reg::Service& s, Key k) {
             setInteger("Left", INT_MIN)(s, k);
             setInteger("Width", INT_MAX)(s, k);
             setInteger("FontHeight", INT_MIN)(s, k);
         },
         "", {"Memo1", "StringGrid1"}, {}},
    };
    for (const Case& c : cases) {
        errorBoxes().clear();
        const auto form = createWindow();
        const Values before = held(*form);
        damage(c.change, c.record);
        resize(*form, 400, 300);
        EXPECT_EQ(errorBoxes(), c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.what;
        const Values now = held(*form);
        for (const char* control : c.scaled) {
            const std::string left = std::string(control) + "\\Left";
            EXPECT_EQ(now.at(left), before.at(left) / 2) << c.what << ": " << control;
        }
        for (const char* control : c.untouched) {
            const std::string left = std::string(control) + "\\Left";
            EXPECT_EQ(now.at(left), before.at(left)) << c.what << ": " << control;
        }
    }
}

TEST_F(RelayoutTest, AfterAFailedPassTheNextSizeChangeTriesAgain)
{
    const auto form = createWindow();
    damage([](reg::Service& s, Key k) { s.deleteValue(k, "FontHeight"); }, "Button1");
    resize(*form, 400, 300);
    ASSERT_EQ(errorBoxes().size(), 1u);
    EXPECT_EQ(form->Memo1->Left(), 440);
    {
        TRegistry repair;
        repair.OpenKey("\\FormAutoSize\\Button1", false);
        repair.WriteInteger("FontHeight", -16);
    }
    resize(*form, 400, 300);
    EXPECT_EQ(errorBoxes().size(), 1u);
    EXPECT_EQ(form->Memo1->Left(), 220);
    EXPECT_EQ(form->Button1->Font().Height(), -8);
}

#ifndef _WIN32
// Another program in the middle of a long write holds the store locked. A
// pass may not hold up the window for one full wait per record: it gives up
// on the whole within a bound far below a single call's wait, finds its
// records missing and moves nothing, and the next size change, once the
// lock is gone, lays the window out.
TEST_F(RelayoutTest, AStoreLockedByAnotherProgramHoldsUpAPassOnlyBrieflyAndTheNextTriesAgain)
{
    const auto form = createWindow();
    {
        ReadLock writer(hive_.path(), ReadLock::Kind::Exclusive);
        ASSERT_TRUE(writer.held());
        const auto start = std::chrono::steady_clock::now();
        resize(*form, 400, 300);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(reg::SqliteHive::kBusyTimeoutMs));
        EXPECT_EQ(form->Memo1->Left(), 440);
        EXPECT_EQ(form->Button1->Font().Height(), -16);
        EXPECT_TRUE(errorBoxes().empty());
    }
    resize(*form, 400, 300);
    EXPECT_EQ(form->Memo1->Left(), 220);
    EXPECT_EQ(form->Button1->Font().Height(), -8);
}
#endif

TEST_F(RelayoutTest, WhileAnErrorBoxIsOpenFurtherFailuresDoNotStackAnother)
{
    const auto form = createWindow();
    damage([](reg::Service& s, Key k) { s.deleteValue(k, "FontHeight"); }, "Button1");
    int boxes = 0;
    Application->SetErrorPresenter([&](const std::string&, const std::string&) {
        ++boxes;
        // The user keeps dragging while the box is open: more passes run,
        // and fail the same way.
        resize(*form, 600, 450);
        resize(*form, 500, 400);
    });
    resize(*form, 400, 300);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(form->Label1->Left(), 64 * 500 / 800);  // the passes behind the box ran
    resize(*form, 700, 500);  // the box was closed: the next failure shows again
    EXPECT_EQ(boxes, 2);
    recordErrorBoxes();
}

TEST_F(RelayoutTest, WithoutReferenceValuesNothingIsDividedByZero)
{
    const auto form = createWindow();
    form->SetBounds(0, 0, 400, 300);
    const Values before = held(*form);
    std::string keyName = "FormAutoSize";
    const TPropInfo* propInfo = nullptr;
    std::int32_t zero1 = 0, zero2 = 0, zero3 = 0;
    layout::Relayout(*form, {keyName, propInfo, zero1, zero2, zero3});
    EXPECT_EQ(held(*form), before);
}

// The font's scaling does not use the width, yet a window without a reference
// width keeps its controls' fonts; its horizontal values stay too, while the
// vertical ones follow the height.
TEST_F(RelayoutTest, WithoutAReferenceWidthFontsAndHorizontalValuesStayAndVerticalOnesAreScaled)
{
    const auto form = createWindow();
    form->SetBounds(0, 0, 400, 300);
    const Values before = held(*form);
    const Values design = recorded(before);
    std::string keyName = "FormAutoSize";
    const TPropInfo* propInfo = nullptr;
    std::int32_t refWidth = 0, refHeight = 600, refPixelsPerInch = 96;
    layout::Relayout(*form, {keyName, propInfo, refWidth, refHeight, refPixelsPerInch});
    const Values now = held(*form);

    auto endsWith = [](const std::string& path, const std::string& end) {
        return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
    };
    int fonts = 0, horizontal = 0, vertical = 0;
    for (const auto& [path, value] : before) {
        const bool column = path.find("\\Columns\\") != std::string::npos;
        // The bar's alignment has the last word on its top and width.
        if (path == "StatusBar1\\Top" || path == "StatusBar1\\Width") {
            continue;
        } else if (endsWith(path, "\\FontHeight") && !column) {
            EXPECT_EQ(now.at(path), value) << path;
            ++fonts;
        } else if (endsWith(path, "\\Left") || endsWith(path, "\\Width") || endsWith(path, "\\DefaultColWidth") ||
                   path.find("\\Panels\\") != std::string::npos || path.find("\\Columns\\Width") != std::string::npos) {
            EXPECT_EQ(now.at(path), value) << path;
            ++horizontal;
        } else if (endsWith(path, "\\Top") || endsWith(path, "\\Height") || endsWith(path, "\\DefaultRowHeight")) {
            EXPECT_EQ(now.at(path), design.at(path) / 2) << path;
            ++vertical;
        }
    }
    // Every control with a font, every horizontal and vertical value was seen.
    EXPECT_EQ(fonts, 9);
    EXPECT_EQ(horizontal, 28);
    EXPECT_EQ(vertical, 20);
    EXPECT_EQ(now.at("Button1\\FontHeight"), -16);
    EXPECT_EQ(now.at("Button1\\Top"), 32);
    EXPECT_EQ(now.at("Button1\\Left"), 128);
}

// A font height and a default column width are read before the references
// are tested, so a record that lacks one is reported even when the window has
// no reference size to scale by.
TEST_F(RelayoutTest, WithoutReferenceValuesAMissingFontHeightOrColumnWidthStillRaises)
{
    const struct {
        const char* record;
        const char* value;
    } cases[] = {{"Button1", "FontHeight"}, {"StringGrid1", "DefaultColWidth"}};
    for (const auto& c : cases) {
        const auto form = createWindow();
        damage([&](reg::Service& s, Key k) { s.deleteValue(k, c.value); }, c.record);
        std::string keyName = "FormAutoSize";
        const TPropInfo* propInfo = nullptr;
        std::int32_t zero1 = 0, zero2 = 0, zero3 = 0;
        try {
            layout::Relayout(*form, {keyName, propInfo, zero1, zero2, zero3});
            ADD_FAILURE() << c.value << ": no failure";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Failed to get data for '") + c.value + "'");
        }
    }
}

TEST_F(RelayoutTest, ASizeChangeOfTheShownWindowRunsAPass)
{
    const auto form = createWindow();
    form->Show();
    Application->ProcessMessages();
    form->SetBounds(form->Left(), form->Top(), 400, 300);
    for (int i = 0; i < 50 && form->Button1->Left() != 64; ++i)
        Application->ProcessMessages();
    EXPECT_EQ(form->Button1->Left(), 64);
    EXPECT_EQ(form->Button1->Font().Height(), -8);
    form->Close();
}

}  // namespace
