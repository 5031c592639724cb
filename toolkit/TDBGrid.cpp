#include "toolkit/TDBGrid.h"

#include "toolkit/GridTableWidget.h"
#include "toolkit/QtBridge.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {

QTableWidget* table(QWidget* widget) { return static_cast<QTableWidget*>(widget); }

TObject* getColumns(const TObject& o) { return &const_cast<TDBGrid&>(static_cast<const TDBGrid&>(o)).Columns(); }

Qt::Alignment toQtAlignment(TAlignment alignment)
{
    switch (alignment) {
    case TAlignment::taCenter: return Qt::AlignCenter;
    case TAlignment::taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::taLeftJustify: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

TColumnTitle::TColumnTitle(TColumn& column) : column_(column) { font_.OnChange = [this] { column_.Notify(); }; }

void TColumnTitle::SetCaption(const std::string& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    column_.Notify();
}

void TColumnTitle::SetAlignment(TAlignment alignment)
{
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    column_.Notify();
}

TColumn::TColumn(TCollection& collection) : TCollectionItem(collection), title_(*this)
{
    font_.OnChange = [this] { Notify(); };
}

int TColumn::Width() const
{
    return width_ >= 0 ? width_ : static_cast<const TDBGridColumns&>(Collection()).Grid().DefaultColWidth();
}

void TColumn::SetWidth(int width)
{
    if (width == width_)
        return;
    width_ = width;
    Notify();
}

void TColumn::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    Notify();
}

TDBGrid::TDBGrid(TComponent* AOwner) : TControl(AOwner, new toolkit::GridTableWidget(0, 0))
{
    QTableWidget* grid = table(Widget());
    grid->verticalHeader()->setFixedWidth(kIndicatorWidth);
    grid->horizontalHeader()->setMinimumSectionSize(0);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    columns_.OnChange = [this] { ColumnsChanged(); };
    titleFont_.OnChange = [this] { ColumnsChanged(); };
    FontChanged();
}

const TClassInfo& TDBGrid::StaticClassInfo()
{
    static const TClassInfo info{"TDBGrid",
                                 &TControl::StaticClassInfo(),
                                 {{"Color", &info}, {"Columns", &info, nullptr, nullptr, getColumns},
                                  {"DataSource", &info}, toolkit::fontProperty(&info), {"Options", &info},
                                  {"ParentFont", &info}, {"ReadOnly", &info}, {"TabOrder", &info},
                                  {"TitleFont", &info}}};
    return info;
}

void TDBGrid::SetDefaultColWidth(int width)
{
    if (width == defaultColWidth_)
        return;
    defaultColWidth_ = width;
    ColumnsChanged();
}

void TDBGrid::SetFontPixelsPerInch(int ppi)
{
    TControl::SetFontPixelsPerInch(ppi);
    titleFont_.SetPixelsPerInch(ppi);
    for (int i = 0; i < columns_.Count(); ++i) {
        columns_[i]->Font().SetPixelsPerInch(ppi);
        columns_[i]->Title().Font().SetPixelsPerInch(ppi);
    }
}

// Brings the titles in line with the columns. Every change of any column
// comes here, and a re-layout pass makes up to three for each column, so
// only what differs is handed to Qt: each title change makes the header
// measure and repaint itself again, and each width change queues a repaint
// of the columns to its right.
void TDBGrid::ColumnsChanged()
{
    QTableWidget* grid = table(Widget());
    if (grid->columnCount() != columns_.Count())
        grid->setColumnCount(columns_.Count());
    for (int i = 0; i < columns_.Count(); ++i) {
        const TColumn& column = *columns_[i];
        auto* title = grid->horizontalHeaderItem(i);
        if (!title) {
            title = new QTableWidgetItem;
            grid->setHorizontalHeaderItem(i, title);
        }
        const QString caption = toolkit::toQString(column.Title().Caption());
        if (title->text() != caption)
            title->setText(caption);
        const QFont font = toolkit::toQFont(column.Title().Font());
        if (title->font() != font)
            title->setFont(font);
        const QColor color = toolkit::toQColor(column.Title().Font().Color());
        if (title->foreground().color() != color || title->foreground().style() != Qt::SolidPattern)
            title->setForeground(color);
        const Qt::Alignment alignment = toQtAlignment(column.Title().Alignment());
        if (title->textAlignment() != static_cast<int>(alignment))
            title->setTextAlignment(alignment);
        if (grid->columnWidth(i) != column.Width())
            grid->setColumnWidth(i, column.Width());
        if (grid->isColumnHidden(i) == column.Visible())
            grid->setColumnHidden(i, !column.Visible());
    }
}
