/*
 * Builds a push button on its platform peer, publishes its properties, and has Click hand OnClick
 * to the dispatch rather than calling it directly.
 */
#include "toolkit/TButton.h"

#include "toolkit/Dispatch.h"

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    FontChanged();
}

TOOLKIT_CLASS_INFO_DEFINITION(TButton, TButtonControl, {"Cancel"}, {"Caption"}, {"Default"}, toolkit::fontProperty(),
                              {"ModalResult"}, {"OnClick"}, {"ParentFont"}, {"TabOrder"}, {"TabStop"})

void TButton::Click()
{
    if (OnClick)
        toolkit::dispatch([this] { OnClick(this); });
}
