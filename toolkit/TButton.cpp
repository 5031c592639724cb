#include "toolkit/TButton.h"

#include "toolkit/Dispatch.h"

TButton::TButton(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    FontChanged();
}

TOOLKIT_CLASS_INFO_DEFINITION(TButton, TControl, {"Cancel"}, {"Caption"}, {"Default"}, toolkit::fontProperty(),
                              {"ModalResult"}, {"OnClick"}, {"ParentFont"}, {"TabOrder"}, {"TabStop"})

void TButton::SetCaption(const std::string& caption)
{
    if (toolkit::assignChanged(caption_, caption))
        Peer().ContentChanged();
}

void TButton::Click()
{
    if (OnClick)
        toolkit::dispatch([this] { OnClick(this); });
}
