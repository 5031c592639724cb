#include "toolkit/qt/QtPeer.h"

#include "toolkit/TDBGrid.h"
#include "toolkit/TStringGrid.h"
#include "toolkit/qt/GridTableWidget.h"
#include "toolkit/qt/QtBridge.h"

#include <QHeaderView>
#include <QTableWidget>

#include <utility>

namespace toolkit::qt {

namespace {

Qt::Alignment toQtAlignment(TAlignment alignment)
{
    switch (alignment) {
    case TAlignment::taCenter: return Qt::AlignCenter;
    case TAlignment::taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::taLeftJustify: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// A grid on its table. While the form holds its peers (loading, a size
// change's pass), a change of what the grid shows is only noted: the table
// is brought in line with the control once, when the hold ends, and lays
// itself out then. Outside a hold it is done at once.
class GridPeer : public QtPeer {
public:
    GridPeer() : QtPeer(new GridTableWidget(0, 0)) {}

    void SetBounds(const Rect& bounds) override
    {
        QtPeer::SetBounds(bounds);
        Settle();
    }
    void ContentChanged() final
    {
        if (Updating()) {
            contentChanged_ = true;
        } else {
            ShowContent();
        }
        Settle();
    }
    void EndUpdate() override
    {
        if (Updating() == 1 && std::exchange(contentChanged_, false))
            ShowContent();
        QtPeer::EndUpdate();
        if (!Updating() && std::exchange(unsettled_, false))
            table()->settle();
    }

protected:
    GridTableWidget* table() const { return static_cast<GridTableWidget*>(Widget()); }
    // Brings the table in line with the control, changing only what differs.
    virtual void ShowContent() = 0;

private:
    // Lays the table out now, or once the last hold ends.
    void Settle()
    {
        if (Updating())
            unsettled_ = true;
        else
            table()->settle();
    }

    bool contentChanged_ = false;
    bool unsettled_ = false;
};

class DBGridPeer final : public GridPeer {
public:
    explicit DBGridPeer(const TDBGrid& grid) : columns_(grid.Columns())
    {
        table()->verticalHeader()->setFixedWidth(TDBGrid::kIndicatorWidth);
        table()->horizontalHeader()->setMinimumSectionSize(0);
        table()->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }

    // Brings the titles in line with the columns. Only what differs is
    // handed to Qt: each title change makes the header measure and repaint
    // itself again, and each width change the viewport.
    void ShowContent() override
    {
        GridTableWidget* grid = table();
        if (grid->columnCount() != columns_.Count())
            grid->setColumnCount(columns_.Count());
        for (int i = 0; i < columns_.Count(); ++i) {
            const TColumn& column = *columns_[i];
            auto* title = grid->horizontalHeaderItem(i);
            if (!title) {
                title = new QTableWidgetItem;
                grid->setHorizontalHeaderItem(i, title);
            }
            const QString caption = toQString(column.Title().Caption());
            if (title->text() != caption)
                title->setText(caption);
            const QFont font = toQFont(column.Title().Font());
            if (title->font() != font)
                title->setFont(font);
            const QColor color = toQColor(column.Title().Font().Color());
            if (title->foreground().color() != color || title->foreground().style() != Qt::SolidPattern)
                title->setForeground(color);
            const Qt::Alignment alignment = toQtAlignment(column.Title().Alignment());
            if (title->textAlignment() != static_cast<int>(alignment))
                title->setTextAlignment(alignment);
            if (const int width = shownExtent(column.Width()); grid->columnWidth(i) != width)
                grid->setColumnWidthAtOnce(i, width);
            if (grid->isColumnHidden(i) == column.Visible())
                grid->setColumnHidden(i, !column.Visible());
        }
    }

private:
    const TDBGridColumns& columns_;
};

// The grid's rows, columns and their sizes are the control's; the table is
// brought in line with them, changing only what differs.
class StringGridPeer final : public GridPeer {
public:
    explicit StringGridPeer(const TStringGrid& grid) : grid_(grid)
    {
        QTableWidget* table = this->table();
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        for (QHeaderView* header : {table->horizontalHeader(), table->verticalHeader()}) {
            header->setMinimumSectionSize(0);
            header->setSectionResizeMode(QHeaderView::Fixed);
        }
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }

    void ShowContent() override
    {
        GridTableWidget* table = this->table();
        bool cells = false;
        if (table->columnCount() != grid_.ColCount()) {
            table->setColumnCount(grid_.ColCount());
            cells = true;
        }
        if (table->rowCount() != grid_.RowCount()) {
            table->setRowCount(grid_.RowCount());
            cells = true;
        }
        if (const int height = shownExtent(grid_.DefaultRowHeight());
            table->verticalHeader()->defaultSectionSize() != height)
            table->setDefaultRowHeightAtOnce(height);
        for (int column = 0; column < grid_.ColCount(); ++column) {
            if (const int width = shownExtent(grid_.ColWidths(column)); table->columnWidth(column) != width)
                table->setColumnWidthAtOnce(column, width);
        }
        for (int row = 0; row < grid_.RowCount(); ++row) {
            if (const int height = shownExtent(grid_.RowHeights(row)); table->rowHeight(row) != height)
                table->setRowHeightAtOnce(row, height);
        }
        if (cells || fixedCols_ != grid_.FixedCols() || fixedRows_ != grid_.FixedRows()) {
            PaintFixedCells();
            // The focus starts on the first cell that is not a title.
            const QModelIndex first = table->model()->index(fixedRows_, fixedCols_);
            if (first.isValid())
                table->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        }
        const TScrollStyle style = grid_.ScrollBars();
        const bool horizontal = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
        const bool vertical = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
        table->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        table->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }

private:
    void PaintFixedCells()
    {
        fixedCols_ = grid_.FixedCols();
        fixedRows_ = grid_.FixedRows();
        QTableWidget* grid = table();
        const QColor fixed = toQColor(clBtnFace);
        const QColor plain = toQColor(clWindow);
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

    const TStringGrid& grid_;
    int fixedCols_ = -1;
    int fixedRows_ = -1;
};

}  // namespace

}  // namespace toolkit::qt

namespace toolkit {

std::unique_ptr<ControlPeer> createPeer(TDBGrid& grid) { return std::make_unique<qt::DBGridPeer>(grid); }
std::unique_ptr<ControlPeer> createPeer(TStringGrid& grid) { return std::make_unique<qt::StringGridPeer>(grid); }

}  // namespace toolkit
