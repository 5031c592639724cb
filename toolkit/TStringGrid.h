#pragma once

#include "toolkit/TControl.h"

#include <vector>

// A grid of text cells with fixed (title) rows and columns drawn in the
// button colour. Every column is DefaultColWidth wide unless ColWidths gives
// it a width of its own; setting DefaultColWidth discards those widths.
class TStringGrid : public TControl {
public:
    explicit TStringGrid(TComponent* AOwner);

    TOOLKIT_CLASS_INFO

    int ColCount() const { return static_cast<int>(colWidths_.size()); }
    void SetColCount(int count);
    int RowCount() const { return static_cast<int>(rowHeights_.size()); }
    void SetRowCount(int count);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int count);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int count);

    int DefaultColWidth() const { return defaultColWidth_; }
    // Makes every column that wide, even when the value is the same: the
    // class library discards the per-column widths on every assignment.
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int height);

    int ColWidths(int column) const;
    void SetColWidths(int column, int width);
    int RowHeights(int row) const;

    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle style);

private:

    int fixedCols_ = 1;
    int fixedRows_ = 1;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    TScrollStyle scrollBars_ = TScrollStyle::ssBoth;
    std::vector<int> colWidths_ = std::vector<int>(5, defaultColWidth_);
    std::vector<int> rowHeights_ = std::vector<int>(5, defaultRowHeight_);
};
