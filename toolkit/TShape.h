#pragma once

#include "toolkit/TControl.h"

// A plain figure, drawn with a brush and a pen. It has no text and publishes
// no font.
class TShape : public TControl {
public:
    explicit TShape(TComponent* AOwner);

    TOOLKIT_CLASS_INFO

    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType shape);
    TColor BrushColor() const { return brushColor_; }
    TBrushStyle BrushStyle() const { return brushStyle_; }
    void SetBrush(TColor color, TBrushStyle style);
    TColor PenColor() const { return penColor_; }
    int PenWidth() const { return penWidth_; }
    TPenStyle PenStyle() const { return penStyle_; }
    void SetPen(TColor color, int width, TPenStyle style);

    // Where the figure lies in an area the peer draws it in: the whole area,
    // or for the square kinds (square, rounded square, circle) the largest
    // square centred in it.
    toolkit::Rect FigureIn(const toolkit::Rect& area) const;

private:
    TShapeType shape_ = TShapeType::stRectangle;
    TColor brushColor_ = clWhite;
    TBrushStyle brushStyle_ = TBrushStyle::bsSolid;
    TColor penColor_ = clBlack;
    int penWidth_ = 1;
    TPenStyle penStyle_ = TPenStyle::psSolid;
};
