/*
 * Gives the radio button its peer and announces its font; class info lists its published
 * properties, Checked among them.
 */
#include "toolkit/TRadioButton.h"

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    FontChanged();
}

TOOLKIT_CLASS_INFO_DEFINITION(TRadioButton, TButtonControl, {"Alignment"}, {"Caption"}, {"Checked"}, {"Color"},
                              toolkit::fontProperty(), {"ParentFont"}, {"TabOrder"})
