/*
 * Keeps a label's peer and size in step with its caption, font and AutoSize: each real change
 * first tells the peer its content changed, then AdjustBounds measures the text again.
 */
#include "toolkit/TLabel.h"

#include "toolkit/TScreen.h"

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    FontChanged();
}

TOOLKIT_CLASS_INFO_DEFINITION(TLabel, TControl, {"Alignment"}, {"AutoSize"}, {"Caption"}, {"Color"},
                              toolkit::fontProperty(), {"ParentFont"}, {"Transparent"}, {"WordWrap"})

void TLabel::SetCaption(const std::string& caption)
{
    if (!toolkit::assignChanged(caption_, caption))
        return;
    Peer().ContentChanged();
    AdjustBounds();
}

void TLabel::SetAutoSize(bool autoSize)
{
    if (toolkit::assignChanged(autoSize_, autoSize))
        AdjustBounds();
}

void TLabel::FontChanged()
{
    TControl::FontChanged();
    AdjustBounds();
}

void TLabel::AdjustBounds()
{
    if (!autoSize_)
        return;
    // Keeps Left and Top, and takes the screen's measure of the caption in the current font as
    // width and height.
    SetBounds(Left(), Top(), Screen().TextWidth(Font(), caption_), Screen().TextHeight(Font()));
}
