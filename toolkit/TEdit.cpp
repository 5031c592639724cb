#include "toolkit/TEdit.h"

#include "toolkit/TScreen.h"

TEdit::TEdit(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    SetColor(clWindow);
    FontChanged();
}

const TClassInfo& TEdit::StaticClassInfo()
{
    static const TClassInfo info{"TEdit",
                                 &TControl::StaticClassInfo(),
                                 {{"AutoSize", &info}, {"Color", &info}, toolkit::fontProperty(&info),
                                  {"MaxLength", &info}, {"ParentFont", &info}, {"ReadOnly", &info},
                                  {"TabOrder", &info}, {"Text", &info}}};
    return info;
}

void TEdit::SetText(const std::string& text)
{
    if (text == text_)
        return;
    text_ = text;
    Peer().ContentChanged();
}

void TEdit::SetAutoSize(bool autoSize)
{
    if (autoSize == autoSize_)
        return;
    autoSize_ = autoSize;
    AdjustHeight();
}

void TEdit::FontChanged()
{
    TControl::FontChanged();
    AdjustHeight();
}

void TEdit::AdjustHeight()
{
    if (autoSize_)
        SetHeight(Screen().TextHeight(Font()) + kBorderAllowance);
}
