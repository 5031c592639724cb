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
                                 {{"Alignment", &info}, {"Color", &info}, toolkit::fontProperty(&info),
                                  {"Lines", &info}, {"ParentFont", &info}, {"ReadOnly", &info},
                                  {"ScrollBars", &info}, {"TabOrder", &info}, {"WordWrap", &info}}};
    return info;
}

void TMemo::SetLines(const std::vector<std::string>& lines)
{
    if (lines == lines_)
        return;
    lines_ = lines;
    Peer().ContentChanged();
}
