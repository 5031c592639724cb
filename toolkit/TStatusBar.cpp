/*
 * Status panels pass width and text changes on through Changed, and the bar's panel collection
 * asks the peer to redraw on OnChange. The bar starts bottom-aligned with the screen's status-bar
 * font. Its ChangeScale only moves it while the system font is in use.
 */
#include "toolkit/TStatusBar.h"

#include "toolkit/TScreen.h"

void TStatusPanel::SetWidth(int width)
{
    if (toolkit::assignChanged(width_, width))
        Changed();
}

void TStatusPanel::SetText(const std::string& text)
{
    if (toolkit::assignChanged(text_, text))
        Changed();
}

// The peer only reads the bar when it paints, long after construction.
TStatusBar::TStatusBar(TComponent* AOwner) : TControl(AOwner)
{
    SetPeer(toolkit::createPeer(*this));
    panels_.OnChange = [this] { Peer().ContentChanged(); };
    SetAlign(TAlign::alBottom);
    Font().Assign(Screen().StatusBarFont());
    SetParentFont(false);
    FontChanged();
}

TOOLKIT_CLASS_INFO_DEFINITION(TStatusBar, TControl, {"AutoHint"}, {"Color"}, toolkit::fontProperty(),
                              TOOLKIT_OBJECT_PROPERTY(TStatusBar, TStatusPanels, Panels), {"ParentFont"},
                              {"SimplePanel"}, {"SimpleText"}, {"SizeGrip"}, {"UseSystemFont"})

void TStatusBar::SetSimplePanel(bool simple)
{
    if (toolkit::assignChanged(simplePanel_, simple))
        Peer().ContentChanged();
}

void TStatusBar::SetSizeGrip(bool sizeGrip)
{
    if (toolkit::assignChanged(sizeGrip_, sizeGrip))
        Peer().ContentChanged();
}

void TStatusBar::SetUseSystemFont(bool useSystemFont)
{
    if (!toolkit::assignChanged(useSystemFont_, useSystemFont))
        return;
    // Turning the system font off keeps the current font; only turning it on reloads the screen's
    // status-bar font.
    if (useSystemFont_)
        Font().Assign(Screen().StatusBarFont());
}

void TStatusBar::ChangeScale(int m, int d)
{
    if (!useSystemFont_) {
        TControl::ChangeScale(m, d);
        return;
    }
    // Example: Top 400 with m=120 and d=96 becomes MulDiv(400, 120, 96) = 500, while the height
    // and panel widths stay.
    SetTop(MulDiv(Top(), m, d));
}
