/*
 * Keeps a control's bounds, parent, font and color, and pushes each change to its peer. Bounds go
 * from SetBounds through ApplyBounds to ShowBounds, which offsets them by the parent's client
 * origin; the parent then hears through ChildBoundsChanged. Fonts flow down: FontChanged shows the
 * font and hands it to each child. SetPeer must run first, since ShowBounds, FontChanged,
 * ColorChanged and SetParent call the peer directly.
 */
#include "toolkit/TControl.h"

#include <algorithm>
#include <climits>

TPropInfo toolkit::fontProperty() { return TOOLKIT_OBJECT_PROPERTY(TControl, TFont, Font); }

TOOLKIT_CLASS_INFO_DEFINITION(TControl, TComponent, {"Align"}, {"Cursor"}, TOOLKIT_ORD_PROPERTY(TControl, Height),
                              {"Hint"}, TOOLKIT_ORD_PROPERTY(TControl, Left), TOOLKIT_ORD_PROPERTY(TControl, Top),
                              {"Visible"}, TOOLKIT_ORD_PROPERTY(TControl, Width))

TControl::TControl(TComponent* AOwner) : TComponent(AOwner)
{
    // followingParent_ is set only while ParentFontChanged copies the parent's font, so only a
    // direct change clears ParentFont.
    font_.OnChange = [this] {
        if (!followingParent_)
            parentFont_ = false;
        FontChanged();
    };
}

TControl::~TControl()
{
    if (parent_)
        parent_->RemoveChild(this);
    for (TControl* child : controls_)
        child->parent_ = nullptr;
}

void TControl::SetPeer(std::unique_ptr<toolkit::ControlPeer> peer)
{
    peer_ = std::move(peer);
    // A name given before the peer existed reaches it now.
    if (!Name().empty())
        NameChanged();
}

void TControl::NameChanged()
{
    if (peer_)
        peer_->SetName(Name());
}

void TControl::RemoveChild(TControl* child)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), child), controls_.end());
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // An unchanged rectangle is skipped, so the parent hears of no move that did not happen.
    if (left == Left() && top == Top() && width == Width() && height == Height())
        return;
    ApplyBounds(left, top, width, height);
    if (parent_)
        parent_->ChildBoundsChanged(*this);
}

void TControl::ApplyBounds(int left, int top, int width, int height)
{
    bounds_ = {left, top, width, height};
    ShowBounds();
}

// A record can put a control anywhere a 32-bit value reaches; where that and
// the scroll position together go beyond, the control is held at the edge.
void TControl::ShowBounds()
{
    int x = 0, y = 0;
    if (parent_)
        parent_->ClientOrigin(x, y);
    // Sums in 64 bits and clamps: a Left of INT_MAX plus an origin of 10 shows at INT_MAX instead
    // of wrapping.
    auto offset = [](int value, int by) {
        return static_cast<int>(std::clamp<long long>(static_cast<long long>(value) + by, INT_MIN, INT_MAX));
    };
    peer_->SetBounds({offset(bounds_.Left, x), offset(bounds_.Top, y), bounds_.Width, bounds_.Height});
}

void TControl::ScrolledBy(int dx, int dy)
{
    // Only the stored bounds change here. Scrolling by dy 20 turns a Top of 50 into 30.
    bounds_.Left -= dx;
    bounds_.Top -= dy;
}

void TControl::SetParent(TControl* parent)
{
    if (parent == parent_)
        return;
    // These are read before the move, so the control keeps its Left and Top against the new
    // parent.
    const int left = Left(), top = Top();
    if (parent_)
        parent_->RemoveChild(this);
    parent_ = parent;
    peer_->SetParent(parent_ ? parent_->peer_.get() : nullptr);
    if (parent_) {
        parent_->controls_.push_back(this);
        ApplyBounds(left, top, Width(), Height());
        peer_->SetVisible(visible_);
        if (parentFont_)
            ParentFontChanged(parent_->Font());
        parent_->ChildBoundsChanged(*this);
    }
}

void TControl::SetAlign(TAlign align)
{
    if (!toolkit::assignChanged(align_, align))
        return;
    if (parent_)
        parent_->ChildBoundsChanged(*this);
}

void TControl::SetVisible(bool visible)
{
    if (toolkit::assignChanged(visible_, visible))
        peer_->SetVisible(visible);
}

void TControl::SetParentFont(bool parentFont)
{
    if (!toolkit::assignChanged(parentFont_, parentFont))
        return;
    if (parentFont_ && parent_)
        ParentFontChanged(parent_->Font());
}

void TControl::ParentFontChanged(const TFont& font)
{
    if (!parentFont_)
        return;
    followingParent_ = true;
    font_.Assign(font);
    followingParent_ = false;
}

void TControl::SetColor(TColor color)
{
    if (toolkit::assignChanged(color_, color))
        ColorChanged();
}

void TControl::FontChanged()
{
    // Each child with ParentFont copies the font, and through its own OnChange passes it further
    // down.
    peer_->SetFont(font_);
    for (TControl* child : controls_)
        child->ParentFontChanged(font_);
}

void TControl::ColorChanged() { peer_->SetColor(color_); }

void TControl::ScaleFontSize(TFont& font, int m, int d) { font.SetSize(MulDiv(font.Size(), m, d)); }

void TControl::ChangeScale(int m, int d)
{
    // Edges are scaled rather than sizes, so touching neighbours stay touching. Left 10 and Width
    // 15 at m 3, d 2 give left 15 and right 38, so the width is 23.
    const int left = MulDiv(Left(), m, d);
    const int top = MulDiv(Top(), m, d);
    const int right = MulDiv(Left() + Width(), m, d);
    const int bottom = MulDiv(Top() + Height(), m, d);
    SetBounds(left, top, right - left, bottom - top);
    // A ParentFont control takes its scaled font from its parent instead.
    if (!parentFont_)
        ScaleFontSize(font_, m, d);
}

