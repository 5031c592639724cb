#include "toolkit/TDBGrid.h"

namespace {

TObject* getColumns(const TObject& o) { return &const_cast<TDBGrid&>(static_cast<const TDBGrid&>(o)).Columns(); }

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

TDBGrid::TDBGrid(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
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

void TDBGrid::ColumnsChanged() { Peer().ContentChanged(); }
