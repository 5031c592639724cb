#include "toolkit/TRadioButton.h"

TRadioButton::TRadioButton(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    FontChanged();
}

TOOLKIT_CLASS_INFO_DEFINITION(TRadioButton, TControl, {"Alignment"}, {"Caption"}, {"Checked"}, {"Color"},
                              toolkit::fontProperty(), {"ParentFont"}, {"TabOrder"})

void TRadioButton::SetCaption(const std::string& caption)
{
    if (toolkit::assignChanged(caption_, caption))
        Peer().ContentChanged();
}

void TRadioButton::SetChecked(bool checked)
{
    if (toolkit::assignChanged(checked_, checked))
        Peer().ContentChanged();
}
