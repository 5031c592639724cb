// Controls aligned to one edge through real passes: each assignment of a
// pass realigns at once, so a control stands for a moment at its new place
// with its old thickness, and may meet its neighbour's edge; the pair must
// still stand in the order they were recorded in, at every size.

#include "tests/support/HiveForTest.h"
#include "tests/support/ToolkitTestSupport.h"
#include "layout/LayoutCapture.h"
#include "layout/Relayout.h"
#include "toolkit/TApplication.h"
#include "toolkit/TForm.h"
#include "toolkit/TPanel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace {

using Bounds = std::array<int, 4>;

struct Case {
    const char* what;
    TAlign align;
    // The pair as made in the client area of 792 by 573, near the edge first.
    Bounds nearer, farther;
};

// A near one 50 thick at its edge and a far one 40 thick beside it.
const Case kCases[] = {
    {"alTop", TAlign::alTop, {0, 0, 792, 50}, {0, 50, 792, 40}},
    {"alBottom", TAlign::alBottom, {0, 523, 792, 50}, {0, 483, 792, 40}},
    {"alLeft", TAlign::alLeft, {0, 0, 50, 573}, {50, 0, 40, 573}},
    {"alRight", TAlign::alRight, {742, 0, 50, 573}, {702, 0, 40, 573}},
};

// The far side of the near one, and the near side of the far one, along the
// axis the alignment stacks on: they meet where the pair keeps its order.
struct Meeting {
    long long nearerEnd, fartherStart;
};

Meeting meeting(TAlign align, const TControl& nearer, const TControl& farther)
{
    switch (align) {
    case TAlign::alTop: return {nearer.Top() + nearer.Height(), farther.Top()};
    case TAlign::alBottom: return {-nearer.Top(), -(farther.Top() + 0LL + farther.Height())};
    case TAlign::alLeft: return {nearer.Left() + nearer.Width(), farther.Left()};
    default: return {-nearer.Left(), -(farther.Left() + 0LL + farther.Width())};
    }
}

TEST(AlignedPass, TwoControlsAlignedToOneEdgeKeepTheirOrderThroughEveryPass)
{
    // Growing and shrinking, by one ratio and by two, and back.
    const std::array<int, 2> sizes[] = {{400, 300}, {1600, 1200}, {1000, 450}, {640, 900}, {801, 601}, {800, 600}};
    for (const Case& c : kCases) {
        for (const bool nearMadeFirst : {true, false}) {
            const HiveForTest hive;
            TForm form(nullptr);
            form.SetName("Form1");
            form.SetBounds(0, 0, 800, 600);
            auto make = [&](const char* name, const Bounds& b) -> TControl& {
                auto* panel = new TPanel(&form);
                panel->SetName(name);
                panel->SetParent(&form);
                panel->SetBounds(b[0], b[1], b[2], b[3]);
                panel->SetAlign(c.align);
                return *panel;
            };
            TControl* nearer = nullptr;
            TControl* farther = nullptr;
            if (nearMadeFirst) {
                nearer = &make("Near", c.nearer);
                farther = &make("Far", c.farther);
            } else {
                farther = &make("Far", c.farther);
                nearer = &make("Near", c.nearer);
            }
            std::string keyName;
            const TPropInfo* probe = nullptr;
            std::int32_t refWidth = 0, refHeight = 0, refPixelsPerInch = 0;
            const layout::LayoutFields fields{keyName, probe, refWidth, refHeight, refPixelsPerInch};
            layout::CaptureLayout(form, fields);
            form.OnResize = [&](TObject*) { layout::Relayout(form, fields); };
            form.AfterConstruction();
            // The one made first took the edge; which that is, is the order
            // every pass must keep.
            if (meeting(c.align, *nearer, *farther).nearerEnd != meeting(c.align, *nearer, *farther).fartherStart)
                std::swap(nearer, farther);
            ASSERT_EQ(meeting(c.align, *nearer, *farther).nearerEnd, meeting(c.align, *nearer, *farther).fartherStart)
                << c.what;
            const bool across = c.align == TAlign::alLeft || c.align == TAlign::alRight;
            const auto thickness = [across](const TControl* x) { return across ? x->Width() : x->Height(); };
            const int nearThickness = thickness(nearer), farThickness = thickness(farther);
            for (int round = 0; round < 2; ++round) {
                for (const auto& [width, height] : sizes) {
                    // As the windowing system's size change comes.
                    form.SetBounds(0, 0, width, height);
                    form.WindowResized();
                    Application->ProcessMessages();
                    const std::string where = std::string(c.what) + (nearMadeFirst ? ", near one made first" : "") +
                                              ", at " + std::to_string(width) + "x" + std::to_string(height);
                    const Meeting met = meeting(c.align, *nearer, *farther);
                    EXPECT_EQ(met.nearerEnd, met.fartherStart) << where;
                    const int length = across ? width : height, reference = across ? 800 : 600;
                    EXPECT_EQ(thickness(nearer), nearThickness * length / reference) << where;
                    EXPECT_EQ(thickness(farther), farThickness * length / reference) << where;
                }
            }
        }
    }
}

}  // namespace
