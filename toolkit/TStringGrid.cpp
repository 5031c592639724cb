#include "toolkit/TStringGrid.h"

#include <algorithm>

namespace {

int getDefaultColWidth(const TObject& o) { return static_cast<const TStringGrid&>(o).DefaultColWidth(); }
void setDefaultColWidth(TObject& o, int v) { static_cast<TStringGrid&>(o).SetDefaultColWidth(v); }
int getDefaultRowHeight(const TObject& o) { return static_cast<const TStringGrid&>(o).DefaultRowHeight(); }
void setDefaultRowHeight(TObject& o, int v) { static_cast<TStringGrid&>(o).SetDefaultRowHeight(v); }

}  // namespace

TStringGrid::TStringGrid(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    SetColor(clWindow);
    Peer().ContentChanged();
    FontChanged();
}

const TClassInfo& TStringGrid::StaticClassInfo()
{
    static const TClassInfo info{"TStringGrid",
                                 &TControl::StaticClassInfo(),
                                 {{"ColCount", &info},
                                  {"Color", &info},
                                  {"DefaultColWidth", &info, getDefaultColWidth, setDefaultColWidth},
                                  {"DefaultRowHeight", &info, getDefaultRowHeight, setDefaultRowHeight},
                                  {"FixedCols", &info},
                                  {"FixedRows", &info},
                                  toolkit::fontProperty(&info),
                                  {"Options", &info},
                                  {"ParentFont", &info},
                                  {"RowCount", &info},
                                  {"ScrollBars", &info},
                                  {"TabOrder", &info}}};
    return info;
}

void TStringGrid::SetColCount(int count)
{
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
    if (count == fixedCols_)
        return;
    fixedCols_ = count;
    Peer().ContentChanged();
}

void TStringGrid::SetFixedRows(int count)
{
    if (count == fixedRows_)
        return;
    fixedRows_ = count;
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
    return column >= 0 && column < ColCount() ? colWidths_[static_cast<std::size_t>(column)] : 0;
}

void TStringGrid::SetColWidths(int column, int width)
{
    if (column < 0 || column >= ColCount() || colWidths_[static_cast<std::size_t>(column)] == width)
        return;
    colWidths_[static_cast<std::size_t>(column)] = width;
    Peer().ContentChanged();
}

int TStringGrid::RowHeights(int row) const
{
    return row >= 0 && row < RowCount() ? rowHeights_[static_cast<std::size_t>(row)] : 0;
}

void TStringGrid::SetScrollBars(TScrollStyle style)
{
    if (style == scrollBars_)
        return;
    scrollBars_ = style;
    Peer().ContentChanged();
}
