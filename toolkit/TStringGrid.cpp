/*
 * Keeps one width per column and one height per row in vectors whose sizes are the column and row
 * counts, and asks the peer to redraw after each change. Counts below zero clamp to zero. Growing
 * fills new entries with the current defaults, and setting a default overwrites every existing
 * entry.
 */
#include "toolkit/TStringGrid.h"

#include <algorithm>

TStringGrid::TStringGrid(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    SetColor(clWindow);
    Peer().ContentChanged();
    FontChanged();
}

TOOLKIT_CLASS_INFO_DEFINITION(TStringGrid, TControl, {"ColCount"}, {"Color"},
                              TOOLKIT_ORD_PROPERTY(TStringGrid, DefaultColWidth),
                              TOOLKIT_ORD_PROPERTY(TStringGrid, DefaultRowHeight), {"FixedCols"}, {"FixedRows"},
                              toolkit::fontProperty(), {"Options"}, {"ParentFont"}, {"RowCount"}, {"ScrollBars"},
                              {"TabOrder"})

void TStringGrid::SetColCount(int count)
{
    // Example: SetColCount(-3) clamps to 0 and empties colWidths_; from 5 columns, SetColCount(7)
    // appends two columns of defaultColWidth_, 64 unless it was changed.
    count = std::max(count, 0);
    if (count == ColCount())
        return;
    colWidths_.resize(static_cast<std::size_t>(count), defaultColWidth_);
    Peer().ContentChanged();
}

void TStringGrid::SetRowCount(int count)
{
    count = std::max(count, 0);
    if (count == RowCount())
        return;
    rowHeights_.resize(static_cast<std::size_t>(count), defaultRowHeight_);
    Peer().ContentChanged();
}

void TStringGrid::SetFixedCols(int count)
{
    if (toolkit::assignChanged(fixedCols_, count))
        Peer().ContentChanged();
}

void TStringGrid::SetFixedRows(int count)
{
    if (toolkit::assignChanged(fixedRows_, count))
        Peer().ContentChanged();
}

void TStringGrid::SetDefaultColWidth(int width)
{
    defaultColWidth_ = width;
    std::fill(colWidths_.begin(), colWidths_.end(), width);
    Peer().ContentChanged();
}

void TStringGrid::SetDefaultRowHeight(int height)
{
    defaultRowHeight_ = height;
    std::fill(rowHeights_.begin(), rowHeights_.end(), height);
    Peer().ContentChanged();
}

int TStringGrid::ColWidths(int column) const
{
    // Columns outside 0..ColCount()-1 read as 0 rather than indexing past the vector.
    return column >= 0 && column < ColCount() ? colWidths_[static_cast<std::size_t>(column)] : 0;
}

void TStringGrid::SetColWidths(int column, int width)
{
    // Out-of-range columns are ignored, and an unchanged width causes no redraw.
    if (column < 0 || column >= ColCount() || colWidths_[static_cast<std::size_t>(column)] == width)
        return;
    colWidths_[static_cast<std::size_t>(column)] = width;
    Peer().ContentChanged();
}

int TStringGrid::RowHeights(int row) const
{
    // Rows out of range read as 0, as in ColWidths.
    return row >= 0 && row < RowCount() ? rowHeights_[static_cast<std::size_t>(row)] : 0;
}

void TStringGrid::SetScrollBars(TScrollStyle style)
{
    if (toolkit::assignChanged(scrollBars_, style))
        Peer().ContentChanged();
}
