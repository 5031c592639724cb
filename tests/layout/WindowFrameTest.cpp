// The window's frame as the windowing system reports it, possibly late, and
// the first show: the outer size the records were captured at stays the
// reference, whenever the frame arrives; and where Qt draws the client area
// and the controls a pass has placed.

#include "tests/support/HiveForTest.h"
#include "tests/support/ToolkitTestSupport.h"
#include "tests/support/RecordedValues.h"
#include "app/TForm1.h"
#include "tests/support/PinnedScreen.h"
#include "toolkit/qt/QtPeer.h"
#include "toolkit/TScreen.h"
#include "registry/TRegistry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

constexpr TFrameMetrics kNoFrame{0, 0, 0, 0};
constexpr TFrameMetrics kSizeable{4, 23, 4, 4};
constexpr TFrameMetrics kThin{1, 20, 1, 5};
// Each side of its own width, so that a side taken for another shows.
constexpr TFrameMetrics kUnequal{.Left = 3, .Top = 30, .Right = 7, .Bottom = 5};

// The screen of the definition, with the frame the windowing system is
// taken to give a window before it has said anything.
class FramedScreen {
public:
    explicit FramedScreen(TFrameMetrics frame) { TScreen::Pin(std::make_unique<TPinnedScreen>(96, 24, frame)); }
    ~FramedScreen() { TScreen::Pin(std::make_unique<TPinnedScreen>()); }
};

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Where each control is and how tall its font is, as a pass leaves them.
// The status bar keeps to the bottom edge of whatever client area there is,
// so only its height is its record's.
std::map<std::string, int> placed(const TForm1& form)
{
    std::map<std::string, int> values;
    for (int i = 0; i < form.ComponentCount(); ++i) {
        const auto* control = dynamic_cast<const TControl*>(form.Components(i));
        if (!control)
            continue;
        const std::string name = control->Name();
        values[name + "\\Height"] = control->Height();
        if (control->Align() != TAlign::alNone)
            continue;
        values[name + "\\Top"] = control->Top();
        values[name + "\\Left"] = control->Left();
        values[name + "\\Width"] = control->Width();
        if (GetPropInfo(*control, "Font"))
            values[name + "\\FontHeight"] = control->Font().Height();
    }
    return values;
}

std::unique_ptr<TForm1> shownWindow()
{
    auto form = std::make_unique<TForm1>(nullptr);
    form->AfterConstruction();
    form->Show();
    settle();
    return form;
}

class WindowFrameTest : public ::testing::Test {
protected:
    void SetUp() override { errorBoxes().clear(); }
    HiveForTest hive_;
};

// A window manager that did not answer before the window was mapped frames
// it afterwards: the client area gives the frame its room, the outer size
// stays the one captured, the records are taken again for the client area
// now shown, and the pass there gives them back.
TEST_F(WindowFrameTest, AFrameThatArrivesAfterTheFirstShowKeepsTheCapturedOuterSize)
{
    struct Case {
        const char* what;
        TFrameMetrics assumed, actual;
    };
    for (const Case& c : {Case{"none assumed", kNoFrame, kSizeable}, Case{"another assumed", kSizeable, kThin},
                          Case{"sides unequal", kSizeable, kUnequal}}) {
        FramedScreen screen(c.assumed);
        const auto form = shownWindow();
        const std::map<std::string, int> atCapture = placed(*form);
        ASSERT_EQ(form->Width(), 800) << c.what;
        ASSERT_EQ(form->Height(), 600) << c.what;

        form->FrameChanged(c.actual);
        settle();
        EXPECT_EQ(form->Width(), 800) << c.what;
        EXPECT_EQ(form->Height(), 600) << c.what;
        const std::map<std::string, int> bar{{"StatusBar1\\Top", 0}, {"StatusBar1\\Width", 0}};
        EXPECT_EQ(recordedValues(bar), (std::map<std::string, int>{{"StatusBar1\\Top", form->StatusBar1->Top()},
                                                                   {"StatusBar1\\Width", form->StatusBar1->Width()}}))
            << c.what;
        EXPECT_EQ(toolkit::qt::widgetOf(*form)->width(), 800 - c.actual.Left - c.actual.Right) << c.what;
        EXPECT_EQ(toolkit::qt::widgetOf(*form)->height(), 600 - c.actual.Top - c.actual.Bottom) << c.what;
        EXPECT_EQ(placed(*form), recordedValues(atCapture)) << c.what;
        EXPECT_EQ(form->StatusBar1->Top() + form->StatusBar1->Height(), form->ClientHeight()) << c.what;
        EXPECT_TRUE(errorBoxes().empty()) << c.what;
        form->Close();
    }
}

// A compositor may answer a late framing with the size it chose before it
// saw the new one, the unframed size: the form keeps its own size. A size
// the user gives the window afterwards is the user's.
TEST_F(WindowFrameTest, AStaleUnframedSizeRightAfterALateFramingIsNotTheUsers)
{
    FramedScreen screen(kNoFrame);
    const auto form = shownWindow();
    QWidget& window = *toolkit::qt::widgetOf(*form);
    form->FrameChanged(kSizeable);
    settle();
    const QSize framed = window.size();
    ASSERT_EQ(framed, QSize(800 - 8, 600 - 27));

    window.resize(800, 600);
    form->WindowResized();
    settle();
    EXPECT_EQ(window.size(), framed);
    EXPECT_EQ(form->Width(), 800);
    EXPECT_EQ(form->Height(), 600);

    window.resize(700, 500);
    form->WindowResized();
    settle();
    EXPECT_EQ(window.size(), QSize(700, 500));
    EXPECT_EQ(form->Width(), 708);
    form->Close();
}

// Once the window is framed, or once anything but the form has sized it
// (the user, a maximise), a new frame leaves the client area alone: the
// outer size follows the frame, a pass scales by it, and back at the
// captured outer size every record comes back.
TEST_F(WindowFrameTest, ALaterFrameChangesTheOuterSizeAndNeverTheClientArea)
{
    FramedScreen screen(kSizeable);
    struct Case {
        const char* what;
        void (*before)(TForm1&);
    };
    const Case cases[] = {
        {"framed as assumed", [](TForm1& form) { form.FrameChanged(kSizeable); }},
        {"sized by the user",
         [](TForm1& form) {
             toolkit::qt::widgetOf(form)->resize(900, 650);
             form.WindowResized();
         }},
    };
    for (const Case& c : cases) {
        const auto form = shownWindow();
        const std::map<std::string, int> atCapture = placed(*form);
        c.before(*form);
        settle();
        const int clientWidth = toolkit::qt::widgetOf(*form)->width();
        const int clientHeight = toolkit::qt::widgetOf(*form)->height();

        form->FrameChanged(kThin);
        settle();
        EXPECT_EQ(toolkit::qt::widgetOf(*form)->width(), clientWidth) << c.what;
        EXPECT_EQ(toolkit::qt::widgetOf(*form)->height(), clientHeight) << c.what;
        EXPECT_EQ(form->Width(), clientWidth + 2) << c.what;
        EXPECT_EQ(form->Height(), clientHeight + 25) << c.what;
        // The pass the new outer size brought.
        EXPECT_EQ(form->Shape1->Left(), static_cast<int>(static_cast<long long>(form->Width()) *
                                                         recordedValues(atCapture).at("Shape1\\Left") / 800))
            << c.what;

        form->SetBounds(form->Left(), form->Top(), 800, 600);
        form->WindowResized();
        settle();
        EXPECT_EQ(placed(*form), recordedValues(atCapture)) << c.what;
        form->Close();
    }
}

// In a frame whose sides differ, the client area Qt draws lies 3 from the
// window's left and 30 from its top, and is 10 narrower and 35 lower.
TEST_F(WindowFrameTest, AFrameOfUnequalSidesPutsTheClientAreaInsideEachSide)
{
    FramedScreen screen(kUnequal);
    const auto form = shownWindow();
    for (const QRect& outer : {QRect(20, 40, 1000, 450), QRect(0, 0, 800, 600), QRect(5, 300, 640, 900)}) {
        form->SetBounds(outer.x(), outer.y(), outer.width(), outer.height());
        form->WindowResized();
        settle();
        EXPECT_EQ(toolkit::qt::widgetOf(*form)->geometry(),
                  QRect(outer.x() + 3, outer.y() + 30, outer.width() - 10, outer.height() - 35));
        EXPECT_EQ(QRect(form->Left(), form->Top(), form->Width(), form->Height()), outer);
    }
    form->Close();
}

// A record may put a control before the client area's origin; a pass puts
// its widget there, scaled as any place is: at -100 by the reference size,
// at -125 and -75 at 1000 by 450.
TEST_F(WindowFrameTest, AControlARecordPutsAtANegativePlaceIsDrawnThere)
{
    const auto form = shownWindow();
    const char* const controls[] = {"Button1", "Shape1", "StringGrid1", "DBGrid1"};
    for (const char* name : controls) {
        TRegistry record;
        record.OpenKey(std::string("\\FormAutoSize\\") + name, false);
        record.WriteInteger("Left", -100);
        record.WriteInteger("Top", -100);
    }
    struct Size {
        int width, height;
        QPoint shown;
    };
    for (const Size size : {Size{800, 600, {-100, -100}}, Size{1000, 450, {-125, -75}}}) {
        form->SetBounds(form->Left(), form->Top(), size.width, size.height);
        form->WindowResized();
        settle();
        for (const char* name : controls) {
            const auto& control = static_cast<const TControl&>(*form->FindComponent(name));
            EXPECT_EQ(toolkit::qt::widgetOf(control)->pos(), size.shown) << name << " at " << size.width;
            EXPECT_EQ(toolkit::qt::widgetOf(control)->size(), QSize(control.Width(), control.Height())) << name;
        }
    }
    EXPECT_TRUE(errorBoxes().empty());
    form->Close();
}

TEST_F(WindowFrameTest, TheFirstShowFocusesTheFirstControlInTabOrderAndTheWindowIsOnTheScreen)
{
    const auto form = shownWindow();
    EXPECT_EQ(form->ActiveControl(), form->Button1);
    EXPECT_EQ(toolkit::qt::widgetOf(*form)->focusWidget(), toolkit::qt::widgetOf(*form->Button1));

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(QRect(form->Left(), form->Top(), form->Width(), form->Height())))
        << form->Left() << "," << form->Top() << " in " << area.width() << "x" << area.height();
    form->Close();
}

}  // namespace
