#include "toolkit/qt/GridTableWidget.h"

#include "toolkit/qt/CrispStyle.h"
#include "toolkit/qt/DevicePixels.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <vector>

namespace toolkit {

namespace {

// A visible row or column: where it starts in the viewport and how long it is.
struct Section {
    int logical;
    int start;
    int size;
};

std::vector<Section> visibleSections(const QHeaderView& header, int extent)
{
    std::vector<Section> sections;
    if (header.count() == 0)
        return sections;
    const int first = std::max(header.visualIndexAt(0), 0);
    int last = header.visualIndexAt(extent);
    if (last < 0)
        last = header.count() - 1;
    for (int visual = first; visual <= last; ++visual) {
        const int logical = header.logicalIndex(visual);
        if (!header.isSectionHidden(logical))
            sections.push_back({logical, header.sectionViewportPosition(logical), header.sectionSize(logical)});
    }
    return sections;
}

}  // namespace

GridTableWidget::GridTableWidget(int rows, int columns) : QTableWidget(rows, columns)
{
    // The grid stays on, so that every cell leaves its last pixel row and
    // column to it, but Qt draws it with no pen; paintGrid draws it instead.
    setShowGrid(true);
    setGridStyle(Qt::NoPen);
    // The tab key moves the focus on, as from every other control; the
    // arrow keys move between cells.
    setTabKeyNavigation(false);
    // The titles and the corner button draw their own sections.
    useCrispStyle(this);
    useCrispStyle(horizontalHeader());
    useCrispStyle(verticalHeader());
    useCrispStyle(horizontalScrollBar());
    useCrispStyle(verticalScrollBar());
    for (QAbstractButton* corner : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        useCrispStyle(corner);
}

void GridTableWidget::resizeQuietly(QHeaderView& header, const std::function<void()>& resize)
{
    {
        const QSignalBlocker held(header);
        resize();
    }
    // What the table would have repainted for the section, and more: the
    // whole viewport is painted with the window's frame in any case.
    viewport()->update();
}

void GridTableWidget::setColumnWidthAtOnce(int column, int width)
{
    resizeQuietly(*horizontalHeader(), [&] { horizontalHeader()->resizeSection(column, width); });
}

void GridTableWidget::setRowHeightAtOnce(int row, int height)
{
    resizeQuietly(*verticalHeader(), [&] { verticalHeader()->resizeSection(row, height); });
}

void GridTableWidget::setDefaultRowHeightAtOnce(int height)
{
    resizeQuietly(*verticalHeader(), [&] { verticalHeader()->setDefaultSectionSize(height); });
}

void GridTableWidget::settle()
{
    // What Qt leaves for later turns of the event loop, for the table and
    // the parts it lays out with it: queued calls, the scroll bars' and
    // headers' layouts, the repaints of parts shown again. Done now, they
    // join the coming paint; asking costs nothing for a part with none.
    const auto layOut = [this] {
        QWidget* const parts[] = {this,
                                  viewport(),
                                  horizontalHeader(),
                                  verticalHeader(),
                                  horizontalScrollBar(),
                                  verticalScrollBar(),
                                  horizontalScrollBar()->parentWidget(),
                                  verticalScrollBar()->parentWidget()};
        for (const QEvent::Type type : {QEvent::MetaCall, QEvent::LayoutRequest, QEvent::UpdateLater}) {
            for (QWidget* part : parts)
                QCoreApplication::sendPostedEvents(part, type);
        }
    };
    executeDelayedItemsLayout();
    updateGeometries();
    // Laying the scroll bars out may resize the viewport, which asks for
    // the items' layout once more.
    layOut();
    executeDelayedItemsLayout();
    layOut();
}

void GridTableWidget::paintEvent(QPaintEvent* event)
{
    QTableWidget::paintEvent(event);
    paintGrid();
    // A grid with no rows has no current cell to show the focus on: it is
    // shown where the first row would be, across the columns.
    if (hasFocus() && rowCount() == 0) {
        QPainter painter(viewport());
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        const int width =
            columnCount() > 0 ? std::min(horizontalHeader()->length(), viewport()->width()) : viewport()->width();
        focus.rect = QRect(0, 0, width, verticalHeader()->defaultSectionSize());
        focus.backgroundColor = palette().color(QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void GridTableWidget::focusInEvent(QFocusEvent* event)
{
    QTableWidget::focusInEvent(event);
    viewport()->update();
}

void GridTableWidget::focusOutEvent(QFocusEvent* event)
{
    QTableWidget::focusOutEvent(event);
    viewport()->update();
}

// Each grid line takes the last device pixels of the logical pixel the cells
// leave for it, so it touches the cell after it. Where a rounded logical
// pixel covers more device pixels than the line is wide, the rest is painted
// in the colour of the cell before it, as if that cell reached the line.
void GridTableWidget::paintGrid()
{
    if (!showGrid())
        return;
    const QHeaderView& columns = *horizontalHeader();
    const QHeaderView& rows = *verticalHeader();
    const std::vector<Section> visibleRows = visibleSections(rows, viewport()->height());
    const std::vector<Section> visibleColumns = visibleSections(columns, viewport()->width());
    if (visibleRows.empty() || visibleColumns.empty())
        return;

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int rgba = style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this);
    const QColor color = QColor::fromRgba(static_cast<QRgb>(rgba));
    // Like Qt's, the lines end where the last row and column end.
    const int width = columns.length() - columns.offset();
    const int height = rows.length() - rows.offset();

    QPainter painter(viewport());
    const DevicePixels device(painter);
    const int line = device.lineWidth();
    for (const Section& row : visibleRows) {
        const int cellTop = device.y(row.start);
        const int slotY = device.y(row.start + row.size - 1);
        const int lineY = device.y(row.start + row.size) - line;
        for (const Section& column : visibleColumns) {
            const QVariant background = model()->index(row.logical, column.logical).data(Qt::BackgroundRole);
            if (!background.isValid())
                continue;
            const QBrush brush = background.value<QBrush>();
            const int cellLeft = device.x(column.start);
            const int slotX = device.x(column.start + column.size - 1);
            const int lineX = device.x(column.start + column.size) - line;
            device.fill(QRect(slotX, cellTop, lineX - slotX, lineY - cellTop), brush);
            device.fill(QRect(cellLeft, slotY, slotX - cellLeft, lineY - slotY), brush);
        }
    }
    const int left = device.x(0), right = device.x(width);
    for (const Section& row : visibleRows)
        device.fill(QRect(left, device.y(row.start + row.size) - line, right - left, line), color);
    const int top = device.y(0), bottom = device.y(height);
    for (const Section& column : visibleColumns)
        device.fill(QRect(device.x(column.start + column.size) - line, top, line, bottom - top), color);
}

}  // namespace toolkit
