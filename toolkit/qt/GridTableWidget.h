#pragma once

// The table both grids are shown with. Only the toolkit's own sources include
// this header.

#include <QTableWidget>

#include <functional>

namespace toolkit {

// A QTableWidget that draws its own grid lines on whole device pixels. Qt 6.4
// draws them (QTableView::paintEvent) as one-pixel logical lines offset by
// half a pixel, which at a fractional device pixel ratio fall between device
// pixels and come out broken or doubled. The grid keeps its room in the cell
// geometry, exactly as before; only who paints it changes. At whole ratios
// the lines land on the pixels Qt's own would.
//
// It also takes the toolkit's sizes of columns and rows in at once. Qt's
// table hears of each section's new size from its header and answers with a
// geometry update on a later turn of the event loop, and its scroll bars,
// hidden and shown again as a size change's pass goes through its steps, ask
// for their repaint there too: each repainted what the window's frame had
// already painted, once or twice a size change. Here the sizes are set with
// the header's signals held, and settle() does all of that at once, before
// the frame.
class GridTableWidget final : public QTableWidget {
public:
    GridTableWidget(int rows, int columns);

    void setColumnWidthAtOnce(int column, int width);
    void setRowHeightAtOnce(int row, int height);
    void setDefaultRowHeightAtOnce(int height);
    // Lays the table out for its present sizes now, so that its next paint
    // is its only one.
    void settle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void paintGrid();
    void resizeQuietly(QHeaderView& header, const std::function<void()>& resize);
};

}  // namespace toolkit
