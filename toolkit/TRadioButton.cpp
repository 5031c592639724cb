#include "toolkit/TRadioButton.h"

TRadioButton::TRadioButton(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    FontChanged();
}

const TClassInfo& TRadioButton::StaticClassInfo()
{
    static const TClassInfo info{"TRadioButton",
                                 &TControl::StaticClassInfo(),
                                 {{"Alignment", &info}, {"Caption", &info}, {"Checked", &info}, {"Color", &info},
                                  toolkit::fontProperty(&info), {"ParentFont", &info}, {"TabOrder", &info}}};
    return info;
}

void TRadioButton::SetCaption(const std::string& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    Peer().ContentChanged();
}

void TRadioButton::SetChecked(bool checked)
{
    if (checked == checked_)
        return;
    checked_ = checked;
    Peer().ContentChanged();
}
