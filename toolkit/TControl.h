#pragma once

#include "toolkit/TComponent.h"
#include "toolkit/TFont.h"
#include "toolkit/Types.h"

class QWidget;

// A visual control. It owns one Qt widget and keeps its bounds there, so the
// widget is the one source of truth for where the control is. Left and Top
// are relative to the parent's client area; Width and Height are its size.
//
// Every control carries a font. With ParentFont set it follows its parent's
// font; giving it a font of its own clears ParentFont. Whether a class makes
// its font public to the property probe is the class's business.
class TControl : public TComponent {
public:
    TControl(TComponent* AOwner, QWidget* widget);
    ~TControl() override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    virtual int Left() const;
    virtual int Top() const;
    virtual int Width() const;
    virtual int Height() const;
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

    // Sets the pixels-per-inch of every font the control carries.
    virtual void SetFontPixelsPerInch(int ppi);

    // The widget that draws the control (toolkit use).
    QWidget* Widget() const { return widget_; }

protected:
    // Called after the control's font changed, its own or its parent's.
    virtual void FontChanged();
    virtual void ColorChanged();
    // Bounds as the parent's client coordinates of the widget's geometry.
    virtual void ApplyBounds(int left, int top, int width, int height);
    void ScaleFontSize(TFont& font, int m, int d);

    // Containers: where children's widgets go, the origin of the client area
    // in that widget, and the notice that a child's bounds changed.
    virtual QWidget* ChildHost() const { return widget_; }
    virtual void ClientOrigin(int& x, int& y) const { x = 0; y = 0; }
    virtual void ChildBoundsChanged(TControl&) {}
    void ParentFontChanged(const TFont& font);
    const std::vector<TControl*>& Controls() const { return controls_; }

private:
    friend class TForm;
    void RemoveChild(TControl* child);

    QWidget* widget_;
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
TPropInfo fontProperty(const TClassInfo* owner);
}
