#include "toolkit/TStringGrid.h"

#include "toolkit/GridTableWidget.h"
#include "toolkit/QtBridge.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {

QTableWidget* table(QWidget* widget) { return static_cast<QTableWidget*>(widget); }

int getDefaultColWidth(const TObject& o) { return static_cast<const TStringGrid&>(o).DefaultColWidth(); }
void setDefaultColWidth(TObject& o, int v) { static_cast<TStringGrid&>(o).SetDefaultColWidth(v); }
int getDefaultRowHeight(const TObject& o) { return static_cast<const TStringGrid&>(o).DefaultRowHeight(); }
void setDefaultRowHeight(TObject& o, int v) { static_cast<TStringGrid&>(o).SetDefaultRowHeight(v); }

}  // namespace

TStringGrid::TStringGrid(TComponent* AOwner) : TControl(AOwner, new toolkit::GridTableWidget(5, 5))
{
    QTableWidget* grid = table(Widget());
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    for (QHeaderView* header : {grid->horizontalHeader(), grid->verticalHeader()}) {
        header->setMinimumSectionSize(0);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetColor(clWindow);
    SetDefaultColWidth(defaultColWidth_);
    SetDefaultRowHeight(defaultRowHeight_);
    PaintFixedCells();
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

int TStringGrid::ColCount() const { return table(Widget())->columnCount(); }

void TStringGrid::SetColCount(int count)
{
    if (count == ColCount())
        return;
    const int old = ColCount();
    table(Widget())->setColumnCount(count);
    for (int column = old; column < count; ++column)
        table(Widget())->setColumnWidth(column, defaultColWidth_);
    PaintFixedCells();
}

int TStringGrid::RowCount() const { return table(Widget())->rowCount(); }

void TStringGrid::SetRowCount(int count)
{
    if (count == RowCount())
        return;
    const int old = RowCount();
    table(Widget())->setRowCount(count);
    for (int row = old; row < count; ++row)
        table(Widget())->setRowHeight(row, defaultRowHeight_);
    PaintFixedCells();
}

void TStringGrid::SetFixedCols(int count)
{
    if (count == fixedCols_)
        return;
    fixedCols_ = count;
    PaintFixedCells();
}

void TStringGrid::SetFixedRows(int count)
{
    if (count == fixedRows_)
        return;
    fixedRows_ = count;
    PaintFixedCells();
}

void TStringGrid::SetDefaultColWidth(int width)
{
    defaultColWidth_ = width;
    for (int column = 0; column < ColCount(); ++column)
        table(Widget())->setColumnWidth(column, width);
}

void TStringGrid::SetDefaultRowHeight(int height)
{
    defaultRowHeight_ = height;
    table(Widget())->verticalHeader()->setDefaultSectionSize(height);
    for (int row = 0; row < RowCount(); ++row)
        table(Widget())->setRowHeight(row, height);
}

int TStringGrid::ColWidths(int column) const { return table(Widget())->columnWidth(column); }

void TStringGrid::SetColWidths(int column, int width) { table(Widget())->setColumnWidth(column, width); }

int TStringGrid::RowHeights(int row) const { return table(Widget())->rowHeight(row); }

void TStringGrid::SetScrollBars(TScrollStyle style)
{
    if (style == scrollBars_)
        return;
    scrollBars_ = style;
    const bool horizontal = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
    const bool vertical = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
    table(Widget())->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    table(Widget())->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TStringGrid::PaintFixedCells()
{
    QTableWidget* grid = table(Widget());
    const QColor fixed = toolkit::toQColor(clBtnFace);
    const QColor plain = toolkit::toQColor(clWindow);
    for (int row = 0; row < grid->rowCount(); ++row) {
        for (int column = 0; column < grid->columnCount(); ++column) {
            auto* cell = grid->item(row, column);
            if (!cell) {
                cell = new QTableWidgetItem;
                grid->setItem(row, column, cell);
            }
            cell->setBackground(row < fixedRows_ || column < fixedCols_ ? fixed : plain);
        }
    }
}
