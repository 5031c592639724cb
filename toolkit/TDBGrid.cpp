/*
 * Routes every change of a column, its title or the grid's column settings to ColumnsChanged,
 * which asks the peer to redraw. Titles and columns call Notify, which reaches the collection's
 * OnChange that the grid sets in its constructor.
 */
#include "toolkit/TDBGrid.h"

TColumnTitle::TColumnTitle(TColumn& column) : column_(column) { font_.OnChange = [this] { column_.Notify(); }; }

void TColumnTitle::SetCaption(const std::string& caption)
{
    if (toolkit::assignChanged(caption_, caption))
        column_.Notify();
}

void TColumnTitle::SetAlignment(TAlignment alignment)
{
    if (toolkit::assignChanged(alignment_, alignment))
        column_.Notify();
}

TColumn::TColumn(TCollection& collection) : TCollectionItem(collection), title_(*this)
{
    font_.OnChange = [this] { Notify(); };
}

int TColumn::Width() const
{
    // A negative width means none of its own, so the grid is asked. With width_ -1 and the default
    // 64, Width is 64.
    return width_ >= 0 ? width_ : static_cast<const TDBGridColumns&>(Collection()).Grid().DefaultColWidth();
}

void TColumn::SetWidth(int width)
{
    if (toolkit::assignChanged(width_, width))
        Notify();
}

void TColumn::SetVisible(bool visible)
{
    if (toolkit::assignChanged(visible_, visible))
        Notify();
}

TDBGrid::TDBGrid(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    // This is set before any column can be added, so every Add reaches ColumnsChanged.
    columns_.OnChange = [this] { ColumnsChanged(); };
    titleFont_.OnChange = [this] { ColumnsChanged(); };
    FontChanged();
}

TOOLKIT_CLASS_INFO_DEFINITION(TDBGrid, TControl, {"Color"}, TOOLKIT_OBJECT_PROPERTY(TDBGrid, TDBGridColumns, Columns),
                              {"DataSource"}, toolkit::fontProperty(), {"Options"}, {"ParentFont"}, {"ReadOnly"},
                              {"TabOrder"}, {"TitleFont"})

void TDBGrid::SetDefaultColWidth(int width)
{
    if (toolkit::assignChanged(defaultColWidth_, width))
        ColumnsChanged();
}

void TDBGrid::ColumnsChanged() { Peer().ContentChanged(); }
