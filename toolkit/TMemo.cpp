#include "toolkit/TMemo.h"

TMemo::TMemo(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    SetColor(clWindow);
    FontChanged();
}

const TClassInfo& TMemo::StaticClassInfo()
{
    static const TClassInfo info{"TMemo",
                                 &TControl::StaticClassInfo(),
                                 {{"Alignment", &info},
                                  {"Color", &info},
                                  toolkit::fontProperty(&info),
                                  {"Lines", &info},
                                  {"ParentFont", &info},
                                  {"ReadOnly", &info},
                                  {"ScrollBars", &info},
                                  {"TabOrder", &info},
                                  {"WantTabs", &info},
                                  {"WordWrap", &info}}};
    return info;
}

void TMemo::SetLines(const std::vector<std::string>& lines)
{
    if (lines == lines_)
        return;
    lines_ = lines;
    Peer().ContentChanged();
}

void TMemo::SetWantTabs(bool wantTabs)
{
    if (wantTabs == wantTabs_)
        return;
    wantTabs_ = wantTabs;
    Peer().ContentChanged();
}
