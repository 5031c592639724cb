/*
 * Creates the panel's peer, then announces its colour and font; SetCaption asks the peer to redraw
 * when assignChanged reports a new caption.
 */
#include "toolkit/TPanel.h"

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    ColorChanged();
    FontChanged();
}

TOOLKIT_CLASS_INFO_DEFINITION(TPanel, TControl, {"Alignment"}, {"BevelInner"}, {"BevelOuter"}, {"Caption"}, {"Color"},
                              toolkit::fontProperty(), {"ParentFont"}, {"TabOrder"})

void TPanel::SetCaption(const std::string& caption)
{
    if (toolkit::assignChanged(caption_, caption))
        Peer().ContentChanged();
}
