// A screen whose free area is smaller than the window: the records are the
// layout as designed, and the first pass scales all of it into the window
// that the free area leaves room for.

#include "tests/support/HiveForTest.h"
#include "tests/support/PinnedScreen.h"
#include "tests/support/ToolkitTestSupport.h"
#include "tests/support/TreeListing.h"
#include "app/TForm1.h"
#include "toolkit/TApplication.h"
#include "toolkit/TScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The definition's metrics and the platform's sizeable frame, on a screen
// whose free area is `area`.
class ScreenWithFreeArea {
public:
    explicit ScreenWithFreeArea(TScreenArea area)
    {
        TScreen::Pin(std::make_unique<TPinnedScreen>(96, 24, TFrameMetrics{4, 23, 4, 4}, area));
    }
    ~ScreenWithFreeArea() { TScreen::Pin(std::make_unique<TPinnedScreen>()); }
    ScreenWithFreeArea(const ScreenWithFreeArea&) = delete;
    ScreenWithFreeArea& operator=(const ScreenWithFreeArea&) = delete;
};

std::string describe(const TScreenArea& area)
{
    std::ostringstream text;
    text << area.Width << "x" << area.Height << "+" << area.Left << "+" << area.Top;
    return text.str();
}

std::string tree(reg::Service& service) { return listIntegerTree(service, reg::Key::CurrentUser, "FormAutoSize"); }

// The window as the program makes and shows it, with the events the show
// brings handled.
std::unique_ptr<TForm1> shownWindow()
{
    auto form = std::make_unique<TForm1>(nullptr);
    form->AfterConstruction();
    form->Show();
    for (int i = 0; i < 5; ++i)
        Application->ProcessMessages();
    return form;
}

class SmallScreenTest : public ::testing::Test {
protected:
    void SetUp() override { errorBoxes().clear(); }
    HiveForTest hive_;
};

TEST_F(SmallScreenTest, TheRecordsAreTheDesignedLayoutAndTheFirstPassFitsItIntoTheWindowShown)
{
    std::string designed;
    {
        ScreenWithFreeArea large({0, 0, 2000, 1400});
        const auto form = shownWindow();
        designed = tree(hive_.service());
    }
    ASSERT_NE(designed.find("[FormAutoSize\\DBGrid1]"), std::string::npos) << designed;

    // Smaller in one dimension, in the other, in both, and below a panel;
    // and one large enough that the designed place is only moved in.
    const TScreenArea areas[] = {
        {0, 0, 640, 480}, {0, 0, 1024, 500}, {0, 0, 700, 768}, {0, 40, 1024, 530}, {0, 0, 1024, 768},
    };
    for (const TScreenArea& area : areas) {
        const std::string what = describe(area);
        ScreenWithFreeArea screen(area);
        const auto form = shownWindow();
        EXPECT_EQ(tree(hive_.service()), designed) << what;
        EXPECT_EQ(form->RefWidth(), 800) << what;
        EXPECT_EQ(form->RefHeight(), 600) << what;

        const int width = std::min(800, area.Width), height = std::min(600, area.Height);
        EXPECT_EQ(form->Width(), width) << what;
        EXPECT_EQ(form->Height(), height) << what;
        EXPECT_GE(form->Left(), area.Left) << what;
        EXPECT_GE(form->Top(), area.Top) << what;
        EXPECT_LE(form->Left() + form->Width(), area.Left + area.Width) << what;
        EXPECT_LE(form->Top() + form->Height(), area.Top + area.Height) << what;

        // No scroll bar takes room: every control is inside the client area.
        EXPECT_EQ(form->ClientWidth(), width - 8) << what;
        EXPECT_EQ(form->ClientHeight(), height - 27) << what;
        for (int i = 0; i < form->ComponentCount(); ++i) {
            const auto* control = dynamic_cast<const TControl*>(form->Components(i));
            if (!control)
                continue;
            EXPECT_GE(control->Left(), 0) << what << " " << control->Name();
            EXPECT_GE(control->Top(), 0) << what << " " << control->Name();
            EXPECT_LE(control->Left() + control->Width(), form->ClientWidth()) << what << " " << control->Name();
            EXPECT_LE(control->Top() + control->Height(), form->ClientHeight()) << what << " " << control->Name();
        }
        // Scaled against the designed size: Button1's left of 128 and top
        // of 64 at 800 by 600.
        EXPECT_EQ(form->Button1->Left(), width * 128 / 800) << what;
        EXPECT_EQ(form->Button1->Top(), height * 64 / 600) << what;
        EXPECT_EQ(form->StatusBar1->Left(), 0) << what;
        EXPECT_EQ(form->StatusBar1->Width(), form->ClientWidth()) << what;
        EXPECT_EQ(form->StatusBar1->Top() + form->StatusBar1->Height(), form->ClientHeight()) << what;
        EXPECT_EQ(form->StatusBar1->Height(), height * 29 / 600) << what;
        EXPECT_TRUE(errorBoxes().empty()) << what;
    }
}

}  // namespace
