#pragma once

// The table both grids are shown with. Only the toolkit's own sources include
// this header.

#include <QTableWidget>

namespace toolkit {

// A QTableWidget that draws its own grid lines on whole device pixels. Qt 6.4
// draws them (QTableView::paintEvent) as one-pixel logical lines offset by
// half a pixel, which at a fractional device pixel ratio fall between device
// pixels and come out broken or doubled. The grid keeps its room in the cell
// geometry, exactly as before; only who paints it changes. At whole ratios
// the lines land on the pixels Qt's own would.
class GridTableWidget final : public QTableWidget {
public:
    GridTableWidget(int rows, int columns);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void paintGrid();
};

}  // namespace toolkit
