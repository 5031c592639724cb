/*
 * Sets up a one-line edit on its peer with the window color, and ties its height to its font
 * whenever AutoSize is on.
 */
#include "toolkit/TEdit.h"

#include "toolkit/TScreen.h"

TEdit::TEdit(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    SetColor(clWindow);
    FontChanged();
}

TOOLKIT_CLASS_INFO_DEFINITION(TEdit, TControl, {"AutoSize"}, {"Color"}, toolkit::fontProperty(), {"MaxLength"},
                              {"ParentFont"}, {"ReadOnly"}, {"TabOrder"}, {"Text"})

void TEdit::SetText(const std::string& text)
{
    if (toolkit::assignChanged(text_, text))
        Peer().ContentChanged();
}

void TEdit::SetAutoSize(bool autoSize)
{
    if (toolkit::assignChanged(autoSize_, autoSize))
        AdjustHeight();
}

void TEdit::FontChanged()
{
    TControl::FontChanged();
    AdjustHeight();
}

void TEdit::AdjustHeight()
{
    // With the 8-pixel border, a font whose text height is 13 gives a height of 21.
    if (autoSize_)
        SetHeight(Screen().TextHeight(Font()) + kBorderAllowance);
}
