#include "toolkit/TStatusBar.h"

#include "toolkit/TScreen.h"

namespace {

TObject* getPanels(const TObject& o) { return &const_cast<TStatusBar&>(static_cast<const TStatusBar&>(o)).Panels(); }

}  // namespace

void TStatusPanel::SetWidth(int width)
{
    if (width == width_)
        return;
    width_ = width;
    Changed();
}

void TStatusPanel::SetText(const std::string& text)
{
    if (text == text_)
        return;
    text_ = text;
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

const TClassInfo& TStatusBar::StaticClassInfo()
{
    static const TClassInfo info{"TStatusBar",
                                 &TControl::StaticClassInfo(),
                                 {{"AutoHint", &info}, {"Color", &info}, toolkit::fontProperty(&info),
                                  {"Panels", &info, nullptr, nullptr, getPanels}, {"ParentFont", &info},
                                  {"SimplePanel", &info}, {"SimpleText", &info}, {"SizeGrip", &info},
                                  {"UseSystemFont", &info}}};
    return info;
}

void TStatusBar::SetSimplePanel(bool simple)
{
    if (simple == simplePanel_)
        return;
    simplePanel_ = simple;
    Peer().ContentChanged();
}

void TStatusBar::SetSizeGrip(bool sizeGrip)
{
    if (sizeGrip == sizeGrip_)
        return;
    sizeGrip_ = sizeGrip;
    Peer().ContentChanged();
}

void TStatusBar::SetUseSystemFont(bool useSystemFont)
{
    if (useSystemFont == useSystemFont_)
        return;
    useSystemFont_ = useSystemFont;
    if (useSystemFont_)
        Font().Assign(Screen().StatusBarFont());
}

void TStatusBar::ChangeScale(int m, int d)
{
    if (!useSystemFont_) {
        TControl::ChangeScale(m, d);
        return;
    }
    SetTop(MulDiv(Top(), m, d));
}
