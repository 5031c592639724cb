#include "toolkit/TButton.h"

#include "toolkit/Dispatch.h"

TButton::TButton(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    FontChanged();
}

const TClassInfo& TButton::StaticClassInfo()
{
    static const TClassInfo info{"TButton",
                                 &TControl::StaticClassInfo(),
                                 {{"Cancel", &info}, {"Caption", &info}, {"Default", &info},
                                  toolkit::fontProperty(&info), {"ModalResult", &info}, {"OnClick", &info},
                                  {"ParentFont", &info}, {"TabOrder", &info}, {"TabStop", &info}}};
    return info;
}

void TButton::SetCaption(const std::string& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    Peer().ContentChanged();
}

void TButton::Click()
{
    if (OnClick)
        toolkit::dispatch([this] { OnClick(this); });
}
