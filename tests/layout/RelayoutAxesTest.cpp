// Re-layout where the width and the height change by different ratios: each
// value must follow its own axis, which sizes of 4:3 cannot show, and a
// frame whose sides differ must leave a client area of the outer size less
// each side, as the pass scales by the outer size.

#include "tests/layout/LaidOutWindow.h"
#include "tests/support/HiveForTest.h"
#include "tests/support/PinnedScreen.h"
#include "tests/support/RecordedValues.h"
#include "tests/support/ToolkitTestSupport.h"
#include "toolkit/TScreen.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// How a recorded value is scaled: by the width over 800, by the height over
// 600, as a font height (by the height, and the pixels per inch), or not by
// the record at all, where the class library has the last word (an aligned
// control's place, a label or edit box fitted to its new font).
enum class Axis { Width, Height, Font, Fitted };

const char* axisName(Axis axis)
{
    switch (axis) {
    case Axis::Width: return "by the width";
    case Axis::Height: return "by the height";
    case Axis::Font: return "as a font";
    case Axis::Fitted: return "fitted";
    }
    return "";
}

struct Row {
    std::string path;
    int recorded;
    Axis axis;
    int at1000x450;  // v * 1000 / 800, or v * 450 / 600, truncated
    int at640x900;   // v * 640 / 800, or v * 900 / 600, truncated
};

// Every value a pass assigns on the program's window, worked out by hand from
// the definition's records. The fitted values: a font of h pixels is
// round(h * 24 / 19) high on the pinned screen, "Label1" round(6 * h * 28 / 57)
// wide, and an edit box is its text's height and 8. The status bar keeps to
// the bottom of the client area, 992 by 423 and 632 by 873 inside the frame.
std::vector<Row> rows()
{
    using enum Axis;
    std::vector<Row> table = {
        {"Button1\\Top", 64, Height, 48, 96},
        {"Button1\\Left", 128, Width, 160, 102},
        {"Button1\\Width", 129, Width, 161, 103},
        {"Button1\\Height", 49, Height, 36, 73},
        {"Button1\\FontHeight", -16, Font, -12, -24},
        {"DBGrid1\\Top", 192, Height, 144, 288},
        {"DBGrid1\\Left", 344, Width, 430, 275},
        {"DBGrid1\\Width", 441, Width, 551, 352},
        {"DBGrid1\\Height", 345, Height, 258, 517},
        {"DBGrid1\\FontHeight", -16, Font, -12, -24},
        {"Edit1\\Top", 144, Height, 108, 216},
        {"Edit1\\Left", 88, Width, 110, 70},
        {"Edit1\\Width", 121, Width, 151, 96},
        {"Edit1\\Height", 32, Fitted, 18 + 8, 35 + 8},
        {"Edit1\\FontHeight", -19, Font, -14, -28},
        {"Label1\\Top", 112, Height, 84, 168},
        {"Label1\\Left", 64, Width, 80, 51},
        {"Label1\\Width", 56, Fitted, 41, 83},
        {"Label1\\Height", 24, Fitted, 18, 35},
        {"Label1\\FontHeight", -19, Font, -14, -28},
        {"Memo1\\Top", 72, Height, 54, 108},
        {"Memo1\\Left", 440, Width, 550, 352},
        {"Memo1\\Width", 185, Width, 231, 148},
        {"Memo1\\Height", 89, Height, 66, 133},
        {"Memo1\\FontHeight", -19, Font, -14, -28},
        {"Panel1\\Top", 400, Height, 300, 600},
        {"Panel1\\Left", 88, Width, 110, 70},
        {"Panel1\\Width", 185, Width, 231, 148},
        {"Panel1\\Height", 73, Height, 54, 109},
        {"Panel1\\FontHeight", -19, Font, -14, -28},
        {"RadioButton1\\Top", 144, Height, 108, 216},
        {"RadioButton1\\Left", 240, Width, 300, 192},
        {"RadioButton1\\Width", 113, Width, 141, 90},
        {"RadioButton1\\Height", 17, Height, 12, 25},
        {"RadioButton1\\FontHeight", -19, Font, -14, -28},
        {"Shape1\\Top", 16, Height, 12, 24},
        {"Shape1\\Left", 336, Width, 420, 268},
        {"Shape1\\Width", 65, Width, 81, 52},
        {"Shape1\\Height", 65, Height, 48, 97},
        {"StatusBar1\\Top", 544, Fitted, 423 - 21, 873 - 43},
        {"StatusBar1\\Left", 0, Fitted, 0, 0},
        {"StatusBar1\\Width", 792, Fitted, 992, 632},
        {"StatusBar1\\Height", 29, Height, 21, 43},
        {"StatusBar1\\FontHeight", -12, Font, -9, -18},
        {"StatusBar1\\Panels\\0", 100, Width, 125, 80},
        {"StatusBar1\\Panels\\1", 60, Width, 75, 48},
        {"StatusBar1\\Panels\\2", 50, Width, 62, 40},
        {"StringGrid1\\Top", 224, Height, 168, 336},
        {"StringGrid1\\Left", 16, Width, 20, 12},
        {"StringGrid1\\Width", 320, Width, 400, 256},
        {"StringGrid1\\Height", 120, Height, 90, 180},
        {"StringGrid1\\FontHeight", -19, Font, -14, -28},
        {"StringGrid1\\DefaultColWidth", 64, Width, 80, 51},
        {"StringGrid1\\DefaultRowHeight", 24, Height, 18, 36},
    };
    // The five columns are alike: 64 wide, a 16-pixel font and a 19-pixel
    // title font.
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        table.push_back({"DBGrid1\\Columns\\Width" + n, 64, Width, 80, 51});
        table.push_back({"DBGrid1\\Columns\\FontHeight" + n, -16, Font, -12, -24});
        table.push_back({"DBGrid1\\Columns\\TitleFontHeight" + n, -19, Font, -14, -28});
    }
    return table;
}

class RelayoutAxesTest : public ::testing::Test {
protected:
    void SetUp() override { errorBoxes().clear(); }
    HiveForTest hive_;
};

TEST_F(RelayoutAxesTest, AtSizesOtherThanFourToThreeEachValueFollowsItsOwnAxis)
{
    const auto form = createWindow();
    const std::vector<Row> table = rows();
    // The table is the records as captured, and names every value a pass
    // assigns.
    Values recordedInTable;
    for (const Row& row : table)
        recordedInTable[row.path] = row.recorded;
    ASSERT_EQ(recordedValues(recordedInTable), recordedInTable);
    std::set<std::string> assigned, listed;
    for (const auto& [path, value] : held(*form))
        assigned.insert(path);
    for (const Row& row : table)
        listed.insert(row.path);
    ASSERT_EQ(listed, assigned);

    struct Size {
        int width, height;
        int Row::*expected;
    };
    // Each size twice, and back through the reference in between: a pass
    // gives the same numbers whatever size came before.
    for (const Size size :
         {Size{1000, 450, &Row::at1000x450}, Size{640, 900, &Row::at640x900}, Size{800, 600, &Row::recorded},
          Size{1000, 450, &Row::at1000x450}, Size{640, 900, &Row::at640x900}}) {
        resize(*form, size.width, size.height);
        const Values now = held(*form);
        for (const Row& row : table) {
            EXPECT_EQ(now.at(row.path), row.*size.expected)
                << row.path << " (" << row.recorded << ", " << axisName(row.axis) << ") at " << size.width << "x"
                << size.height;
        }
    }
    EXPECT_TRUE(errorBoxes().empty());
}

// A window whose pixels per inch are no longer the reference's scales its
// fonts by the current over the reference's as well as by the height: at 120
// pixels per inch, a font of h is 450 * (120 * h / 96) / 600, each quotient
// truncated; nothing else changes but what is fitted to a font.
TEST_F(RelayoutAxesTest, FontHeightsFollowThePixelsPerInchAsWellAsTheHeight)
{
    const auto form = createWindow();
    resize(*form, 1000, 450);
    const Values at96 = held(*form);
    form->SetPixelsPerInch(120);
    resize(*form, 1000, 450);
    const Values at120 = held(*form);
    // -16 is -20 at 120 pixels per inch, then -15; -19 is -23, then -17; -12
    // is -15, then -11.
    const std::map<int, int> fontAt120 = {{-16, -15}, {-19, -17}, {-12, -11}};
    const std::set<std::string> fittedToTheirFont = {"Label1\\Width", "Label1\\Height", "Edit1\\Height"};
    int fonts = 0;
    for (const Row& row : rows()) {
        if (row.axis == Axis::Font) {
            EXPECT_EQ(at120.at(row.path), fontAt120.at(row.recorded)) << row.path;
            ++fonts;
        } else if (fittedToTheirFont.count(row.path) == 0) {
            EXPECT_EQ(at120.at(row.path), at96.at(row.path)) << row.path;
        }
    }
    EXPECT_EQ(fonts, 19);
    // Fitted to its 17-pixel font: 6 * 17 * 28 / 57 and 17 * 24 / 19, rounded.
    EXPECT_EQ(at120.at("Label1\\Width"), 50);
    EXPECT_EQ(at120.at("Label1\\Height"), 21);
    EXPECT_EQ(at120.at("Edit1\\Height"), 21 + 8);
    EXPECT_TRUE(errorBoxes().empty());
}

// The screen of the definition with a frame whose left and right sides, and
// top and bottom, differ.
class UnequalFrame {
public:
    static constexpr TFrameMetrics kFrame{.Left = 3, .Top = 30, .Right = 7, .Bottom = 5};
    UnequalFrame() { TScreen::Pin(std::make_unique<TPinnedScreen>(96, 24, kFrame)); }
    ~UnequalFrame() { TScreen::Pin(std::make_unique<TPinnedScreen>()); }
    UnequalFrame(const UnequalFrame&) = delete;
    UnequalFrame& operator=(const UnequalFrame&) = delete;
};

// The client area is the outer size less 3 and 7 across and 30 and 5 down:
// 790 by 565 at the reference size, and 990 by 415 at 1000 by 450, where
// every control is where the outer size puts it and the status bar keeps to
// the client area's bottom. The window is where it was put.
TEST_F(RelayoutAxesTest, AFrameOfUnequalSidesLeavesTheOuterSizeLessEachSide)
{
    UnequalFrame frame;
    const auto form = createWindow();
    EXPECT_EQ(form->Width(), 800);
    EXPECT_EQ(form->Height(), 600);
    EXPECT_EQ(form->ClientWidth(), 790);
    EXPECT_EQ(form->ClientHeight(), 565);
    const Values bar{{"StatusBar1\\Top", 0}, {"StatusBar1\\Width", 0}};
    EXPECT_EQ(recordedValues(bar), (Values{{"StatusBar1\\Top", 565 - 29}, {"StatusBar1\\Width", 790}}));

    form->SetBounds(20, 40, 1000, 450);
    form->WindowResized();
    Application->ProcessMessages();
    EXPECT_EQ(form->Left(), 20);
    EXPECT_EQ(form->Top(), 40);
    EXPECT_EQ(form->Width(), 1000);
    EXPECT_EQ(form->Height(), 450);
    EXPECT_EQ(form->ClientWidth(), 990);
    EXPECT_EQ(form->ClientHeight(), 415);
    const Values now = held(*form);
    for (const Row& row : rows()) {
        if (row.path == "StatusBar1\\Top" || row.path == "StatusBar1\\Width")
            continue;
        EXPECT_EQ(now.at(row.path), row.at1000x450) << row.path;
    }
    EXPECT_EQ(now.at("StatusBar1\\Top"), 415 - 21);
    EXPECT_EQ(now.at("StatusBar1\\Width"), 990);

    resize(*form, 800, 600);
    EXPECT_EQ(form->ClientWidth(), 790);
    EXPECT_EQ(form->ClientHeight(), 565);
    EXPECT_EQ(held(*form), recordedValues(held(*form)));
    EXPECT_TRUE(errorBoxes().empty());
}

}  // namespace
