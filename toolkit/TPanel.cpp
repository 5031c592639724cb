#include "toolkit/TPanel.h"

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    ColorChanged();
    FontChanged();
}

const TClassInfo& TPanel::StaticClassInfo()
{
    static const TClassInfo info{"TPanel",
                                 &TControl::StaticClassInfo(),
                                 {{"Alignment", &info}, {"BevelInner", &info}, {"BevelOuter", &info},
                                  {"Caption", &info}, {"Color", &info}, toolkit::fontProperty(&info),
                                  {"ParentFont", &info}, {"TabOrder", &info}}};
    return info;
}

void TPanel::SetCaption(const std::string& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    Peer().ContentChanged();
}
