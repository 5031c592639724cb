/*
 * Sets up a memo's peer with the window colour and its font, and tells the peer of its content
 * only when the lines or WantTabs actually change value.
 */
#include "toolkit/TMemo.h"

TMemo::TMemo(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    SetColor(clWindow);
    FontChanged();
}

TOOLKIT_CLASS_INFO_DEFINITION(TMemo, TControl, {"Alignment"}, {"Color"}, toolkit::fontProperty(), {"Lines"},
                              {"ParentFont"}, {"ReadOnly"}, {"ScrollBars"}, {"TabOrder"}, {"WantTabs"}, {"WordWrap"})

void TMemo::SetLines(const std::vector<std::string>& lines)
{
    if (toolkit::assignChanged(lines_, lines))
        Peer().ContentChanged();
}

void TMemo::SetWantTabs(bool wantTabs)
{
    if (toolkit::assignChanged(wantTabs_, wantTabs))
        Peer().ContentChanged();
}
