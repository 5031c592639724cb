// The class-library behaviours the layout code relies on, on a pinned screen
// with the definition's metrics.

#include "tests/support/ToolkitTestSupport.h"
#include "tests/toolkit/FormFixture.h"
#include "toolkit/Dispatch.h"
#include "toolkit/Peer.h"
#include "toolkit/TDBGrid.h"
#include "toolkit/TEdit.h"
#include "toolkit/TForm.h"
#include "toolkit/TLabel.h"
#include "toolkit/TPanel.h"
#include "toolkit/TScreen.h"
#include "toolkit/TShape.h"
#include "toolkit/TStatusBar.h"
#include "toolkit/TStringGrid.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(MulDiv, RoundsHalvesAwayFromZero)
{
    struct Case {
        int a, b, c, expected;
    };
    for (const Case c : {Case{-19, 120, 96, -24}, Case{5, 1, 2, 3}, Case{-5, 1, 2, -3}, Case{128, 22, 24, 117},
                         Case{2000000000, 3, 4, 1500000000}, Case{7, 1, 0, -1}}) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
    }
}

TEST(TFont, SizeFollowsHeightAndPixelsPerInch)
{
    struct Case {
        int height, ppi, size;
    };
    for (const Case c : {Case{-16, 96, 12}, Case{-19, 96, 14}, Case{-11, 96, 8}, Case{-12, 96, 9},
                         Case{-16, 120, 10}, Case{-24, 120, 14}}) {
        TFont font("MS Sans Serif", c.height);
        font.SetPixelsPerInch(c.ppi);
        EXPECT_EQ(font.Size(), c.size) << c.height << " at " << c.ppi;
        font.SetSize(c.size);
        EXPECT_EQ(font.Size(), c.size);
    }
    TFont font("MS Sans Serif", -19);
    int changes = 0;
    font.OnChange = [&] { ++changes; };
    font.SetHeight(-19);
    EXPECT_EQ(changes, 0);
    font.SetHeight(-9);
    EXPECT_EQ(changes, 1);
}


TEST_F(FormTest, ABottomAlignedStatusBarReturnsToTheBottomEdgeAfterEveryChange)
{
    auto& bar = add<TStatusBar>("StatusBar1", 0, 0, 100, 29);
    struct Step {
        const char* what;
        void (*change)(TStatusBar&);
        int height;
    };
    const Step steps[] = {
        {"top", [](TStatusBar& b) { b.SetTop(10); }, 29},
        {"left", [](TStatusBar& b) { b.SetLeft(30); }, 29},
        {"width", [](TStatusBar& b) { b.SetWidth(5); }, 29},
        {"height", [](TStatusBar& b) { b.SetHeight(14); }, 14},
    };
    for (const Step& step : steps) {
        step.change(bar);
        EXPECT_EQ(bar.Left(), 0) << step.what;
        EXPECT_EQ(bar.Top(), 573 - step.height) << step.what;
        EXPECT_EQ(bar.Width(), 792) << step.what;
        EXPECT_EQ(bar.Height(), step.height) << step.what;
    }
    form_->SetBounds(0, 0, 400, 300);
    form_->UpdateScrollRange();
    EXPECT_EQ(bar.Top(), 273 - 14);
    EXPECT_EQ(bar.Width(), 392);

    // A control beyond the client area brings both scroll bars; the bar
    // then spans the client area they leave, on its bottom edge, in sight
    // rather than at the foot of the scrolled area (450 down, 550 across).
    add<TShape>("Shape1", 500, 400, 50, 50);
    form_->UpdateScrollRange();
    const int scrollBar = 392 - form_->ClientWidth();
    ASSERT_GT(scrollBar, 0);
    EXPECT_EQ(form_->ClientHeight(), 273 - scrollBar);
    EXPECT_EQ(bar.Left(), 0);
    EXPECT_EQ(bar.Width(), 392 - scrollBar);
    EXPECT_EQ(bar.Top(), 273 - scrollBar - 14);
    EXPECT_EQ(bar.Height(), 14);
}

TEST_F(FormTest, AlignedControlsTakeTheEdgesInTurnAndTheLastFillsWhatIsLeft)
{
    struct Aligned {
        const char* name;
        TAlign align;
        int left, top, width, height;
    };
    // The kinds given out of order; they go top, bottom, left, right, then
    // the rest. Two aligned to the top stack in the order they stand.
    const Aligned given[] = {
        {"Fill", TAlign::alClient, 300, 300, 10, 10}, {"Right", TAlign::alRight, 600, 0, 50, 10},
        {"Left", TAlign::alLeft, 0, 0, 100, 10},      {"Upper", TAlign::alTop, 0, 10, 10, 40},
        {"Lower", TAlign::alTop, 0, 90, 10, 20},      {"Bottom", TAlign::alBottom, 0, 0, 10, 30},
    };
    for (const Aligned& a : given)
        add<TPanel>(a.name, a.left, a.top, a.width, a.height).SetAlign(a.align);
    // In the pinned frame the client area is 8 narrower and 27 lower than
    // the window: 792 by 573, then 392 by 273.
    for (const int width : {800, 400}) {
        const int height = width * 3 / 4;
        form_->SetBounds(0, 0, width, height);
        form_->UpdateScrollRange();
        const int across = width - 8, down = height - 27;
        const std::pair<const char*, std::array<int, 4>> expected[] = {
            {"Upper", {0, 0, across, 40}},
            {"Lower", {0, 40, across, 20}},
            {"Bottom", {0, down - 30, across, 30}},
            {"Left", {0, 60, 100, down - 90}},
            {"Right", {across - 50, 60, 50, down - 90}},
            {"Fill", {100, 60, across - 150, down - 90}},
        };
        for (const auto& [name, bounds] : expected) {
            const auto* control = static_cast<TControl*>(form_->FindComponent(name));
            EXPECT_EQ((std::array{control->Left(), control->Top(), control->Width(), control->Height()}), bounds)
                << name << " at " << width << "x" << height;
        }
    }
}

// Two controls aligned to one edge stack against it, the one nearer that
// edge first, whichever was made first, and keep that order at every size
// after and when a pass gives them new thicknesses. The one made first takes
// the edge; the other, aligned next, goes before it only where it stands
// nearer the edge. Nearer is by the side that faces the edge: each second
// one below stands with that side on one side of the first one's and its
// other side on the other, so that the order tells which side was compared.
// Two that fill what is left share it.
TEST_F(FormTest, TwoControlsAlignedToOneEdgeKeepTheirOrderAtEverySize)
{
    using Bounds = std::array<int, 4>;
    using Placed = Bounds (*)(int across, int down, int nearThickness, int farThickness);
    struct Case {
        const char* what;
        TAlign align;
        // Where the second one stands when it is aligned, in the client area
        // of 792 by 573, with the first at its edge: the far one 20 thick
        // after the near one, the near one 40 thick after the far one.
        Bounds farAfterNear, nearAfterFar;
        Placed nearAt, farAt;
    };
    const Case cases[] = {
        {"alTop", TAlign::alTop, {0, 10, 10, 20}, {0, -10, 10, 40},
         [](int w, int, int n, int) { return Bounds{0, 0, w, n}; },
         [](int w, int, int n, int f) { return Bounds{0, n, w, f}; }},
        {"alBottom", TAlign::alBottom, {0, 540, 10, 20}, {0, 540, 10, 40},
         [](int w, int h, int n, int) { return Bounds{0, h - n, w, n}; },
         [](int w, int h, int n, int f) { return Bounds{0, h - n - f, w, f}; }},
        {"alLeft", TAlign::alLeft, {10, 0, 20, 10}, {-10, 0, 40, 10},
         [](int, int h, int n, int) { return Bounds{0, 0, n, h}; },
         [](int, int h, int n, int f) { return Bounds{n, 0, f, h}; }},
        {"alRight", TAlign::alRight, {760, 0, 20, 10}, {760, 0, 40, 10},
         [](int w, int h, int n, int) { return Bounds{w - n, 0, n, h}; },
         [](int w, int h, int n, int f) { return Bounds{w - n - f, 0, f, h}; }},
        {"alClient", TAlign::alClient, {10, 10, 20, 20}, {-10, -10, 40, 40},
         [](int w, int h, int, int) { return Bounds{0, 0, w, h}; },
         [](int w, int h, int, int) { return Bounds{0, 0, w, h}; }},
    };
    struct Step {
        int width, height, nearThickness, farThickness;
    };
    // In the pinned frame the client area is 8 narrower and 27 lower than the
    // window. The last step gives the pair new thicknesses, 1.5 times theirs.
    const Step steps[] = {{800, 600, 40, 20}, {400, 300, 40, 20}, {1000, 450, 40, 20}, {640, 900, 40, 20},
                          {640, 900, 60, 30}};
    const auto bounds = [](const TControl& x) { return Bounds{x.Left(), x.Top(), x.Width(), x.Height()}; };
    for (const Case& c : cases) {
        for (const bool nearMadeFirst : {true, false}) {
            form_->DestroyComponents();
            form_->SetBounds(0, 0, 800, 600);
            auto make = [&](const char* name, const Bounds& b) -> TControl& {
                auto& panel = add<TPanel>(name, b[0], b[1], b[2], b[3]);
                panel.SetAlign(c.align);
                return panel;
            };
            TControl* nearer = nullptr;
            TControl* farther = nullptr;
            if (nearMadeFirst) {
                nearer = &make("Near", {0, 0, 40, 40});
                farther = &make("Far", c.farAfterNear);
            } else {
                farther = &make("Far", {0, 0, 20, 20});
                nearer = &make("Near", c.nearAfterFar);
            }
            const bool across = c.align == TAlign::alLeft || c.align == TAlign::alRight;
            for (const Step& step : steps) {
                form_->SetBounds(0, 0, step.width, step.height);
                for (const auto& [control, thickness] :
                     {std::pair{nearer, step.nearThickness}, std::pair{farther, step.farThickness}}) {
                    if (c.align == TAlign::alClient)
                        break;
                    if (across)
                        control->SetWidth(thickness);
                    else
                        control->SetHeight(thickness);
                }
                form_->UpdateScrollRange();
                const int w = step.width - 8, h = step.height - 27;
                const std::string where = std::string(c.what) + (nearMadeFirst ? ", the near one made first" : "") +
                                          ", at " + std::to_string(step.width) + "x" + std::to_string(step.height);
                EXPECT_EQ(bounds(*nearer), c.nearAt(w, h, step.nearThickness, step.farThickness)) << where;
                EXPECT_EQ(bounds(*farther), c.farAt(w, h, step.nearThickness, step.farThickness)) << where;
            }
        }
    }
}

TEST_F(FormTest, AShapesFigureIsItsAreaOrTheLargestSquareCentredInIt)
{
    struct Case {
        TShapeType shape;
        toolkit::Rect area, figure;
    };
    const Case cases[] = {
        {TShapeType::stRectangle, {10, 20, 100, 60}, {10, 20, 100, 60}},
        {TShapeType::stRoundRect, {10, 20, 100, 60}, {10, 20, 100, 60}},
        {TShapeType::stEllipse, {0, 0, 7, 3}, {0, 0, 7, 3}},
        {TShapeType::stSquare, {10, 20, 100, 60}, {30, 20, 60, 60}},
        {TShapeType::stRoundSquare, {10, 20, 60, 100}, {10, 40, 60, 60}},
        // An odd difference leaves the extra pixel after the figure.
        {TShapeType::stCircle, {0, 0, 7, 4}, {1, 0, 4, 4}},
        {TShapeType::stCircle, {5, 5, 0, 9}, {5, 9, 0, 0}},
    };
    auto& shape = add<TShape>("Shape1", 0, 0, 10, 10);
    for (const Case& c : cases) {
        shape.SetShape(c.shape);
        const toolkit::Rect figure = shape.FigureIn(c.area);
        EXPECT_EQ(figure, c.figure) << static_cast<int>(c.shape) << " in " << c.area.Width << "x" << c.area.Height;
    }
}

TEST_F(FormTest, OnResizeWaitsForOnCreateAndNeverRunsInsideItself)
{
    int runs = 0, depth = 0, deepest = 0;
    form_->OnResize = [&](TObject*) {
        ++runs;
        deepest = std::max(deepest, ++depth);
        if (runs == 1)
            form_->WindowResized();  // a size change arriving during the pass
        --depth;
    };
    form_->WindowResized();
    EXPECT_EQ(runs, 0);
    form_->AfterConstruction();
    form_->WindowResized();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(deepest, 1);
}

TEST_F(FormTest, LabelAndEditFitThemselvesToANewFontOnly)
{
    auto& label = add<TLabel>("Label1", 64, 112, 10, 10);
    label.SetCaption("Label1");
    label.Font().SetHeight(-19);
    EXPECT_EQ(label.Width(), 56);
    EXPECT_EQ(label.Height(), 24);
    label.SetBounds(64, 112, 30, 12);  // a size given is kept
    EXPECT_EQ(label.Width(), 30);
    // On the pinned screen six characters of a 9-pixel font are 6 * 9 * 28/57
    // wide and the text 9 * 24/19 high, each rounded.
    label.Font().SetHeight(-9);
    EXPECT_EQ(label.Width(), 27);
    EXPECT_EQ(label.Height(), 11);

    auto& edit = add<TEdit>("Edit1", 88, 144, 121, 5);
    EXPECT_EQ(edit.Height(), 5);
    edit.Font().SetHeight(-19);
    EXPECT_EQ(edit.Height(), 32);  // the text's 24 and the border's 8
    EXPECT_EQ(edit.Width(), 121);
}

TEST_F(FormTest, SettingTheDefaultColumnWidthDiscardsEveryColumnsOwnWidth)
{
    auto& grid = add<TStringGrid>("StringGrid1", 16, 224, 320, 120);
    grid.SetColWidths(2, 58);
    grid.SetDefaultColWidth(64);  // the same value still discards the 58
    for (int column = 0; column < grid.ColCount(); ++column)
        EXPECT_EQ(grid.ColWidths(column), 64) << column;
    grid.SetDefaultRowHeight(12);
    EXPECT_EQ(grid.RowHeights(4), 12);
}

TEST_F(FormTest, ADataGridColumnReportsTheGridsDefaultWidthUntilItHasItsOwn)
{
    auto& grid = add<TDBGrid>("DBGrid1", 344, 192, 441, 345);
    TColumn& column = *grid.Columns().Add();
    EXPECT_EQ(column.Width(), 64);
    grid.SetDefaultColWidth(70);
    EXPECT_EQ(column.Width(), 70);
    column.SetWidth(32);
    grid.SetDefaultColWidth(64);
    EXPECT_EQ(column.Width(), 32);
}

// A peer that notes the bounds it is given and ignores the rest.
class BoundsPeer final : public toolkit::ControlPeer {
public:
    explicit BoundsPeer(std::vector<toolkit::Rect>& heard) : heard_(heard) {}

    void SetParent(ControlPeer*) override {}
    void SetBounds(const toolkit::Rect& bounds) override { heard_.push_back(bounds); }
    void SetVisible(bool) override {}
    void SetFont(const TFont&) override {}
    void SetColor(TColor) override {}
    void SetName(const std::string&) override {}
    void ContentChanged() override {}
    bool TakesFocus() const override { return false; }
    void SetFocus() override {}
    bool HasFocus() const override { return false; }

private:
    std::vector<toolkit::Rect>& heard_;
};

class BoundsControl final : public TControl {
public:
    explicit BoundsControl(std::vector<toolkit::Rect>& heard) : TControl(nullptr)
    {
        SetPeer(std::make_unique<BoundsPeer>(heard));
    }
};

TEST(TControl, ThePeerHearsOfBoundsOnlyWhenTheyChange)
{
    std::vector<toolkit::Rect> heard;
    BoundsControl control(heard);
    struct Step {
        const char* what;
        void (*change)(TControl&);
        std::vector<toolkit::Rect> heard;  // everything heard so far
    };
    const Step steps[] = {
        {"new bounds", [](TControl& c) { c.SetBounds(10, 20, 30, 40); }, {{10, 20, 30, 40}}},
        {"the same bounds", [](TControl& c) { c.SetBounds(10, 20, 30, 40); }, {{10, 20, 30, 40}}},
        {"the same left", [](TControl& c) { c.SetLeft(10); }, {{10, 20, 30, 40}}},
        {"another height", [](TControl& c) { c.SetBounds(10, 20, 30, 41); }, {{10, 20, 30, 40}, {10, 20, 30, 41}}},
        {"that height again", [](TControl& c) { c.SetHeight(41); }, {{10, 20, 30, 40}, {10, 20, 30, 41}}},
        {"another left", [](TControl& c) { c.SetLeft(11); }, {{10, 20, 30, 40}, {10, 20, 30, 41}, {11, 20, 30, 41}}},
    };
    for (const Step& step : steps) {
        step.change(control);
        EXPECT_EQ(heard, step.heard) << step.what;
    }
}

TEST(ErrorBox, ShowsTheMessageWithAFullStopAfterALetterAndTheProgramCarriesOn)
{
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"Failed to create key FormAutoSize", "Failed to create key FormAutoSize."},
        {"Failed to get data for 'Top'", "Failed to get data for 'Top'"},
        {"Already a sentence.", "Already a sentence."},
        {"Ends in a digit 7", "Ends in a digit 7."},
        {"", ""},
    };
    for (const Case& c : cases) {
        errorBoxes().clear();
        bool after = false;
        toolkit::dispatch([&] { throw std::runtime_error(c.message); });
        toolkit::dispatch([&] { after = true; });
        EXPECT_EQ(errorBoxes(), std::vector<std::string>{c.shown});
        EXPECT_TRUE(after);
    }
}

}  // namespace
