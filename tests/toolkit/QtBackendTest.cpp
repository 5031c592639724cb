// The toolkit's Qt backend: what the widgets show, and how the application
// ends on a fatal error.

#include "tests/support/ToolkitTestSupport.h"
#include "tests/toolkit/FormFixture.h"
#include "toolkit/TApplication.h"
#include "toolkit/TButton.h"
#include "toolkit/TDBGrid.h"
#include "toolkit/TStatusBar.h"
#include "toolkit/qt/QtBridge.h"
#include "toolkit/qt/QtPeer.h"

#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QTableWidget>
#include <QWidget>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <climits>
#include <csignal>

namespace {

// The grid hands Qt only what changed; every change still shows, back to an
// earlier value included.
TEST_F(FormTest, DataGridTitlesAndWidthsShowEveryChange)
{
    auto& grid = add<TDBGrid>("DBGrid1", 344, 192, 441, 345);
    for (int i = 0; i < 2; ++i)
        grid.Columns().Add()->Title().SetCaption(i ? "BC" : "A");
    auto* table = static_cast<QTableWidget*>(toolkit::qt::widgetOf(grid));
    TColumn& second = *grid.Columns()[1];
    for (const int height : {-16, -24, -16}) {
        second.Title().Font().SetHeight(height);
        second.SetWidth(-height * 4);
        EXPECT_EQ(table->horizontalHeaderItem(1)->font().pixelSize(), -height);
        EXPECT_EQ(table->columnWidth(1), -height * 4);
    }
    second.Title().SetCaption("DEF");
    second.SetVisible(false);
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "DEF");
    EXPECT_TRUE(table->isColumnHidden(1));
    second.SetVisible(true);
    EXPECT_FALSE(table->isColumnHidden(1));
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "A");
}

// A panel width comes from a record, so it can be any 32-bit value; the bar
// paints whatever it holds, at a size where the extremes used to overflow.
// A record can put a control as far as a 32-bit value reaches. Scrolled
// there, the control's bounds move with the area and its widget is held at
// the edge Qt allows, with nothing wrapping on the way.
TEST_F(FormTest, AControlAtTheFarEndOfItsRangeScrollsWithoutOverflow)
{
    auto& far = add<TButton>("Button1", INT_MAX - 10, INT_MAX - 10, 10, 10);
    form_->Show();
    form_->UpdateScrollRange();
    Application->ProcessMessages();
    QScrollBar* bar = nullptr;
    for (QScrollBar* found : toolkit::qt::widgetOf(*form_)->findChildren<QScrollBar*>()) {
        if (found->orientation() == Qt::Horizontal)
            bar = found;
    }
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(100);
    EXPECT_EQ(far.Left(), INT_MAX - 110);
    far.SetBounds(INT_MAX - 5, INT_MAX - 5, 10, 10);
    EXPECT_EQ(far.Left(), INT_MAX - 5);
    EXPECT_EQ(toolkit::qt::widgetOf(far)->x(), toolkit::kMaxShownExtent);
}

TEST_F(FormTest, AStatusBarPaintsPanelsOfAnyWidth)
{
    auto& bar = add<TStatusBar>("StatusBar1", 0, 0, 100, 29);
    for (int i = 0; i < 3; ++i)
        bar.Panels().Add();
    form_->SetBounds(0, 0, 1600, 1200);
    form_->UpdateScrollRange();
    for (const int width : {INT_MAX, INT_MIN, INT_MAX - 1, -1, 0, 100}) {
        bar.Panels()[0]->SetWidth(width);
        bar.Panels()[1]->SetWidth(width);
        const QImage picture = toolkit::qt::widgetOf(bar)->grab().toImage();
        EXPECT_EQ(picture.width(), bar.Width()) << width;
    }
}

// Only a failure while Qt connects to the display is reported as one, and
// ends the program with the status that says so. A fatal error once the
// application is up keeps Qt's own message and aborts.
TEST(ApplicationDeathTest, AFatalErrorOnceTheApplicationIsUpIsNotCalledADisplayFailure)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(qFatal("a later failure"), ::testing::KilledBySignal(SIGABRT), "a later failure");
}

}  // namespace
