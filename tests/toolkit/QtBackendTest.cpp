// The toolkit's Qt backend: what the widgets show, and how the application
// ends on a fatal error.

#include "tests/support/ToolkitTestSupport.h"
#include "tests/toolkit/FormFixture.h"
#include "toolkit/TApplication.h"
#include "toolkit/TButton.h"
#include "toolkit/TDBGrid.h"
#include "toolkit/TEdit.h"
#include "toolkit/TMemo.h"
#include "toolkit/TPanel.h"
#include "toolkit/TShape.h"
#include "toolkit/TStatusBar.h"
#include "toolkit/TStringGrid.h"
#include "toolkit/qt/CrispStyle.h"
#include "toolkit/qt/QtBridge.h"
#include "toolkit/qt/QtPeer.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTableWidget>
#include <QWidget>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

// While its peer is held, a grid's changes reach Qt's table only when the
// last hold ends, and then all of them, for either kind of grid.
TEST_F(FormTest, AHeldGridShowsItsChangesWhenTheLastHoldEnds)
{
    auto& data = add<TDBGrid>("DBGrid1", 344, 192, 441, 345);
    auto& strings = add<TStringGrid>("StringGrid1", 8, 8, 320, 120);
    auto* dataTable = static_cast<QTableWidget*>(toolkit::qt::widgetOf(data));
    auto* stringTable = static_cast<QTableWidget*>(toolkit::qt::widgetOf(strings));
    const int stringColumns = stringTable->columnCount();
    for (toolkit::ControlPeer* peer : {&data.Peer(), &strings.Peer()}) {
        peer->BeginUpdate();
        peer->BeginUpdate();
    }
    for (const char* caption : {"A", "BC", "DEF"}) {
        TColumn& column = *data.Columns().Add();
        column.Title().SetCaption(caption);
        column.SetWidth(40);
    }
    strings.SetColCount(stringColumns + 2);
    strings.SetColWidths(0, 33);
    for (toolkit::ControlPeer* peer : {&data.Peer(), &strings.Peer()})
        peer->EndUpdate();
    EXPECT_EQ(dataTable->columnCount(), 0) << "shown while a hold was still open";
    EXPECT_EQ(stringTable->columnCount(), stringColumns);
    for (toolkit::ControlPeer* peer : {&data.Peer(), &strings.Peer()})
        peer->EndUpdate();
    ASSERT_EQ(dataTable->columnCount(), 3);
    EXPECT_EQ(dataTable->horizontalHeaderItem(2)->text(), "DEF");
    EXPECT_EQ(dataTable->columnWidth(1), 40);
    EXPECT_EQ(stringTable->columnCount(), stringColumns + 2);
    EXPECT_EQ(stringTable->columnWidth(0), 33);
    // Outside a hold, a change shows at once.
    data.Columns()[0]->SetWidth(50);
    EXPECT_EQ(dataTable->columnWidth(0), 50);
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

// A record can as well put a control before the client area's origin: its
// widget is drawn there, a negative place as it is, and held at the far edge
// Qt allows on that side too, whether the bounds come at once or when a hold
// (a pass's) ends.
TEST_F(FormTest, AControlAtANegativePlaceIsDrawnThere)
{
    struct Case {
        int left, top;
        QPoint shown;
    };
    constexpr int edge = toolkit::kMaxShownExtent;
    const Case cases[] = {
        {-100, -100, {-100, -100}},
        {-100, 50, {-100, 50}},
        {50, -1, {50, -1}},
        {-edge, -edge, {-edge, -edge}},
        {-edge - 1, INT_MIN, {-edge, -edge}},
    };
    auto& button = add<TButton>("Button1", 10, 10, 129, 49);
    auto& grid = add<TStringGrid>("StringGrid1", 10, 10, 320, 120);
    form_->Show();
    Application->ProcessMessages();
    for (const bool held : {false, true}) {
        for (const Case& c : cases) {
            for (TControl* control : {static_cast<TControl*>(&button), static_cast<TControl*>(&grid)}) {
                control->SetBounds(10, 10, 129, 49);
                if (held)
                    control->Peer().BeginUpdate();
                control->SetBounds(c.left, c.top, 129, 49);
                if (held)
                    control->Peer().EndUpdate();
                EXPECT_EQ(control->Left(), c.left);
                EXPECT_EQ(toolkit::qt::widgetOf(*control)->geometry(), QRect(c.shown, QSize(129, 49)))
                    << control->Name() << " at " << c.left << "," << c.top << (held ? ", held" : "");
            }
        }
    }
    form_->Close();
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

enum class Side { Top, Bottom, Left, Right };

const char* name(Side side)
{
    switch (side) {
    case Side::Top: return "top";
    case Side::Bottom: return "bottom";
    case Side::Left: return "left";
    case Side::Right: return "right";
    }
    return "";
}

// A logical edge in device pixels, rounded as Qt rounds a widget's bounds.
int toDevice(int logical, qreal ratio) { return static_cast<int>(std::floor(logical * ratio + 0.5)); }

// How thick the line along one side of a device rectangle is, at each pixel
// of the middle half of that side: the run of pixels, from the side inwards,
// of the colour the side has there, once past at most `gap` pixels of the
// colour outside it. A line that is missing, or not where it should be,
// counts as 0; a hole or a pixel blended with what the line borders shows
// as another thickness.
std::set<int> thicknesses(const QImage& image, const QRect& area, Side side, int gap)
{
    const bool horizontal = side == Side::Top || side == Side::Bottom;
    const int length = horizontal ? area.width() : area.height();
    std::set<int> found;
    for (int along = length / 4; along < length - length / 4; ++along) {
        auto point = [&](int in) {
            switch (side) {
            case Side::Top: return QPoint(area.left() + along, area.top() + in);
            case Side::Bottom: return QPoint(area.left() + along, area.bottom() - in);
            case Side::Left: return QPoint(area.left() + in, area.top() + along);
            case Side::Right: break;
            }
            return QPoint(area.right() - in, area.top() + along);
        };
        // Past the image's edge is a colour that no RGB32 pixel has.
        auto at = [&](int in) { return image.valid(point(in)) ? image.pixel(point(in)) : QRgb(0); };
        int start = 0;
        while (start < gap && at(start) == at(-1))
            ++start;
        int run = 0;
        if (at(start) != at(-1)) {
            for (run = 1; run < 8 && at(start + run) == at(start);)
                ++run;
        }
        found.insert(run);
    }
    return found;
}

// Every one-pixel line a control draws, on all its sides, is as many whole
// device pixels thick as a logical pixel is wide, and never thinner than
// one: Qt's own lines are one device pixel on the top and left at a ratio
// of 2, and at 1.25 or 1.5 fall between device pixels. A window
// drawn at 2 and shrunk to 1.5 by its compositor, taking the nearest
// pixels, drops every fourth row and column: lines two pixels thick all
// survive that.
TEST_F(FormTest, OnePixelLinesAreWholeDevicePixelsOnEverySideAtEveryRatio)
{
    auto& grid = add<TStringGrid>("StringGrid1", 16, 224, 320, 120);
    auto& titles = add<TDBGrid>("DBGrid1", 344, 192, 441, 345);
    titles.Columns().Add()->Title().SetCaption("A");
    auto& bar = add<TStatusBar>("StatusBar1", 0, 544, 792, 29);
    bar.Panels().Add()->SetWidth(100);
    bar.Panels().Add();
    struct Line {
        std::string where;
        QWidget* widget;
        QRect logical;  // in the widget's coordinates
        std::vector<Side> sides;
    };
    const std::vector<Side> all = {Side::Top, Side::Bottom, Side::Left, Side::Right};
    auto whole = [&](const TControl& control) {
        QWidget* widget = toolkit::qt::widgetOf(control);
        return Line{control.Name(), widget, widget->rect(), all};
    };
    auto* table = static_cast<QTableWidget*>(toolkit::qt::widgetOf(grid));
    QHeaderView* header = static_cast<QTableWidget*>(toolkit::qt::widgetOf(titles))->horizontalHeader();
    const std::vector<Line> lines = {
        whole(add<TShape>("Shape1", 336, 16, 65, 65)),
        whole(add<TButton>("Button1", 128, 64, 129, 49)),
        whole(add<TMemo>("Memo1", 440, 72, 185, 89)),
        whole(add<TEdit>("Edit1", 88, 144, 121, 32)),
        whole(add<TPanel>("Panel1", 88, 400, 185, 73)),
        whole(grid),
        whole(titles),
        {"StringGrid1's first cell",
         table->viewport(),
         QRect(0, 0, table->columnWidth(0), table->rowHeight(0)),
         {Side::Right, Side::Bottom}},
        {"DBGrid1's first title",
         header,
         QRect(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height()),
         {Side::Bottom}},
        {"StatusBar1's first panel", toolkit::qt::widgetOf(bar), QRect(0, 2, 98, 27), all},
    };
    QWidget* window = toolkit::qt::widgetOf(*form_);
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        QImage image(toDevice(window->width(), ratio), toDevice(window->height(), ratio), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        window->render(&image);
        const std::set<int> expected = {std::max(1, static_cast<int>(ratio))};
        // At a fractional ratio a frame lies against what it surrounds, and
        // a rounded widget edge may leave a pixel of background outside it.
        const int gap = ratio == std::floor(ratio) ? 0 : 1;
        for (const Line& line : lines) {
            const QPoint origin = line.widget->mapTo(window, line.logical.topLeft());
            const int left = toDevice(origin.x(), ratio), top = toDevice(origin.y(), ratio);
            const QRect area(left, top, toDevice(origin.x() + line.logical.width(), ratio) - left,
                             toDevice(origin.y() + line.logical.height(), ratio) - top);
            for (const Side side : line.sides)
                EXPECT_EQ(thicknesses(image, area, side, gap), expected)
                    << line.where << " " << name(side) << " at " << ratio;
        }
    }
}

// At one device pixel per pixel the toolkit draws some of Fusion's parts
// with fills of its own, which cost less than Fusion's pens and pixmaps;
// they cover the same pixels in the same colours as Fusion's own.
TEST(CrispStyle, AtOneDevicePixelPerPixelPaintsWhatFusionPaints)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    const auto render = [&](QWidget& widget, bool crisp) {
        widget.resize(301, 173);
        const std::function<void(QWidget&)> styleAll = [&](QWidget& w) {
            if (crisp)
                toolkit::useCrispStyle(&w);
            else
                w.setStyle(fusion.get());
            for (QWidget* child : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                styleAll(*child);
        };
        styleAll(widget);
        widget.ensurePolished();
        QImage image(widget.size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        widget.render(&image);
        return image;
    };
    const std::function<std::unique_ptr<QWidget>()> widgets[] = {
        [] {
            auto frame = std::make_unique<QFrame>();
            frame->setFrameShape(QFrame::StyledPanel);
            return frame;
        },
        [] { return std::make_unique<QPlainTextEdit>(QStringLiteral("Memo1")); },
        [] {
            auto table = std::make_unique<QTableWidget>(3, 2);
            table->setHorizontalHeaderLabels({"A", "BC"});
            return table;
        },
    };
    for (const auto& make : widgets) {
        auto plain = make();
        auto crisp = make();
        const QImage expected = render(*plain, false);
        const QImage painted = render(*crisp, true);
        EXPECT_EQ(painted, expected) << plain->metaObject()->className();
    }
}

// A long scroll bar is painted in short bands, each Fusion's whole scroll bar
// on an image of the band's size (and a horizontal one's corners again,
// whole): together they are the pixels Fusion paints in one go, down a bar
// and across one, in every state a scroll bar is drawn in, and the same as
// a scroll bar under the application's own style.
TEST(CrispStyle, AScrollBarPaintedInBandsIsTheApplicationStylesOwn)
{
    QScrollBar plain(Qt::Vertical), crisp(Qt::Vertical);
    for (QScrollBar* bar : {&plain, &crisp}) {
        bar->setRange(0, 1000);
        bar->setPageStep(250);
        bar->setValue(333);
    }
    toolkit::useCrispStyle(&crisp);
    const auto paint = [](QScrollBar& bar, const std::function<void(QStyleOptionSlider&)>& state) {
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = bar.orientation();
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.pageStep = bar.pageStep();
        option.singleStep = bar.singleStep();
        option.sliderPosition = option.sliderValue = bar.value();
        option.subControls = QStyle::SC_All;
        if (bar.orientation() == Qt::Horizontal)
            option.state |= QStyle::State_Horizontal;
        state(option);
        QImage image(bar.size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        bar.style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &bar);
        return image;
    };
    const std::pair<const char*, std::function<void(QStyleOptionSlider&)>> states[] = {
        {"at rest", [](QStyleOptionSlider&) {}},
        {"handle under the pointer",
         [](QStyleOptionSlider& o) {
             o.state |= QStyle::State_MouseOver;
             o.activeSubControls = QStyle::SC_ScrollBarSlider;
         }},
        {"handle held",
         [](QStyleOptionSlider& o) {
             o.state |= QStyle::State_Sunken;
             o.activeSubControls = QStyle::SC_ScrollBarSlider;
         }},
        {"lower arrow held",
         [](QStyleOptionSlider& o) {
             o.state |= QStyle::State_Sunken;
             o.activeSubControls = QStyle::SC_ScrollBarAddLine;
         }},
        {"disabled", [](QStyleOptionSlider& o) { o.state &= ~QStyle::State_Enabled; }},
        {"at its end", [](QStyleOptionSlider& o) { o.sliderPosition = o.sliderValue = o.maximum; }},
        {"right to left", [](QStyleOptionSlider& o) { o.direction = Qt::RightToLeft; }},
        {"in other colours",
         [](QStyleOptionSlider& o) {
             o.palette.setColor(QPalette::Button, QColor(40, 90, 160));
             o.palette.setColor(QPalette::WindowText, Qt::yellow);
         }},
        {"at rest again", [](QStyleOptionSlider&) {}},
    };
    const auto shape = [&](Qt::Orientation orientation, int length, int value) {
        for (QScrollBar* bar : {&plain, &crisp}) {
            bar->setOrientation(orientation);
            bar->resize(orientation == Qt::Vertical ? QSize(17, length) : QSize(length, 17));
            bar->setValue(value);
        }
        return std::string(orientation == Qt::Vertical ? "down " : "across ") + std::to_string(length) + " at " +
               std::to_string(value) + ", ";
    };
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        const std::string where = shape(orientation, 701, 333);
        for (const auto& [name, state] : states)
            EXPECT_EQ(paint(crisp, state), paint(plain, state)) << where << name;
        // Lengths a band's length apart and a few pixels more, so that the
        // bands' edges fall everywhere about the parts' ends.
        for (int length = 90; length < 1300; length += 37) {
            for (const int value : {0, 333, 1000}) {
                const std::string at = shape(orientation, length, value);
                EXPECT_EQ(paint(crisp, states[0].second), paint(plain, states[0].second)) << at << states[0].first;
            }
        }
    }
    shape(Qt::Vertical, 701, 333);
    QImage shown[2];
    for (QScrollBar* bar : {&plain, &crisp})
        shown[bar == &crisp] = bar->grab().toImage();
    EXPECT_EQ(shown[1], shown[0]) << "as the widget paints itself";
}

// So does the status bar: its cells' edges, filled, are the lines Qt would
// draw along them (dark above and left, light below and right, which owns
// the corners the two share). Drawing those lines over the bar changes no
// pixel. (The size grip, which paints over the last cell, is left off.)
TEST_F(FormTest, AtOneDevicePixelPerPixelTheStatusBarsCellsAreQtsLines)
{
    auto& bar = add<TStatusBar>("StatusBar1", 0, 544, 792, 29);
    bar.SetSizeGrip(false);
    bar.Panels().Add()->SetWidth(100);
    bar.Panels().Add()->SetWidth(250);
    bar.Panels().Add();
    QWidget* widget = toolkit::qt::widgetOf(bar);
    QImage painted(widget->size(), QImage::Format_RGB32);
    widget->render(&painted);
    QImage lined = painted;
    {
        QPainter painter(&lined);
        const QPalette& colors = widget->palette();
        int x = 0;
        for (const int width : {100, 250, widget->width() - 350}) {
            const QRect cell(x, 2, width - 2, widget->height() - 2);
            painter.setPen(colors.color(QPalette::Dark));
            painter.drawLine(cell.topLeft(), cell.topRight());
            painter.drawLine(cell.topLeft(), cell.bottomLeft());
            painter.setPen(colors.color(QPalette::Light));
            painter.drawLine(cell.bottomLeft(), cell.bottomRight());
            painter.drawLine(cell.topRight(), cell.bottomRight());
            x += width;
        }
    }
    EXPECT_EQ(painted, lined);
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
