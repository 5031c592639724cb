#pragma once

#include "toolkit/Peer.h"
#include "toolkit/TComponent.h"
#include "toolkit/TFont.h"
#include "toolkit/Types.h"

#include <memory>

// A visual control. It keeps its bounds, and shows them through its peer,
// the platform's window for it (toolkit/Peer.h). Left and Top are relative
// to the parent's client area, and change when the parent scrolls; Width
// and Height are its size.
//
// Every control carries a font. With ParentFont set it follows its parent's
// font; giving it a font of its own clears ParentFont. Whether a class makes
// its font public to the property probe is the class's business.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TOOLKIT_CLASS_INFO

    virtual int Left() const { return bounds_.Left; }
    virtual int Top() const { return bounds_.Top; }
    virtual int Width() const { return bounds_.Width; }
    virtual int Height() const { return bounds_.Height; }
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    virtual void SetBounds(int left, int top, int width, int height);

    TControl* Parent() const { return parent_; }
    void SetParent(TControl* parent);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool parentFont);

    TColor Color() const { return color_; }
    void SetColor(TColor color);

    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order) { tabOrder_ = order; }

    // Rescales the control by m / d as the class library does when it fits a
    // window to a screen whose text is taller or shorter than the design's:
    // each edge is scaled and rounded, and a font of the control's own has its
    // point size scaled. Classes with exceptions override it.
    virtual void ChangeScale(int m, int d);

    // Fits a control that sizes itself to its content; others do nothing.
    virtual void AdjustSize() {}

    // The platform's window that shows the control (toolkit use).
    toolkit::ControlPeer& Peer() const { return *peer_; }

protected:
    // Each class makes its peer in its constructor and hands it over here.
    void SetPeer(std::unique_ptr<toolkit::ControlPeer> peer);

    // The peer tells assistive technology the name where nothing the
    // control shows names it.
    void NameChanged() override;
    // Called after the control's font changed, its own or its parent's.
    virtual void FontChanged();
    virtual void ColorChanged();
    // Keeps the bounds and has the peer show them.
    virtual void ApplyBounds(int left, int top, int width, int height);
    void ScaleFontSize(TFont& font, int m, int d);

    // Containers: how far the client area is scrolled, and the notice that a
    // child's bounds changed.
    virtual void ClientOrigin(int& x, int& y) const
    {
        x = 0;
        y = 0;
    }
    virtual void ChildBoundsChanged(TControl&) {}
    void ParentFontChanged(const TFont& font);
    const std::vector<TControl*>& Controls() const { return controls_; }

private:
    friend class TForm;
    void RemoveChild(TControl* child);
    // The parent scrolled: the control stays where it is in the scrolled
    // area, and so moves in the client area.
    void ScrolledBy(int dx, int dy);
    // Where the peer puts the bounds: in the scrolled area.
    void ShowBounds();

    std::unique_ptr<toolkit::ControlPeer> peer_;
    toolkit::Rect bounds_;
    TControl* parent_ = nullptr;
    std::vector<TControl*> controls_;
    TFont font_;
    bool parentFont_ = true;
    bool followingParent_ = false;
    TAlign align_ = TAlign::alNone;
    bool visible_ = true;
    TColor color_ = clBtnFace;
    int tabOrder_ = -1;
};

// Property table entries every visual control class shares.
namespace toolkit {
TPropInfo fontProperty();
}
