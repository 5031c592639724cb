#include "toolkit/TLabel.h"

#include "toolkit/TScreen.h"

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    FontChanged();
}

const TClassInfo& TLabel::StaticClassInfo()
{
    static const TClassInfo info{"TLabel",
                                 &TControl::StaticClassInfo(),
                                 {{"Alignment", &info}, {"AutoSize", &info}, {"Caption", &info}, {"Color", &info},
                                  toolkit::fontProperty(&info), {"ParentFont", &info}, {"Transparent", &info},
                                  {"WordWrap", &info}}};
    return info;
}

void TLabel::SetCaption(const std::string& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    Peer().ContentChanged();
    AdjustBounds();
}

void TLabel::SetAutoSize(bool autoSize)
{
    if (autoSize == autoSize_)
        return;
    autoSize_ = autoSize;
    AdjustBounds();
}

void TLabel::FontChanged()
{
    TControl::FontChanged();
    AdjustBounds();
}

void TLabel::AdjustBounds()
{
    if (!autoSize_)
        return;
    SetBounds(Left(), Top(), Screen().TextWidth(Font(), caption_), Screen().TextHeight(Font()));
}
