/*
 * Stores the caption and checked state that buttons share, and asks the peer to redraw only when a
 * value actually changed.
 */
#include "toolkit/TButtonControl.h"

TOOLKIT_CLASS_INFO_DEFINITION(TButtonControl, TControl)

void TButtonControl::SetCaption(const std::string& caption)
{
    if (toolkit::assignChanged(caption_, caption))
        Peer().ContentChanged();
}

void TButtonControl::SetChecked(bool checked)
{
    if (toolkit::assignChanged(checked_, checked))
        Peer().ContentChanged();
}
