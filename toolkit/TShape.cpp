/*
 * Gives a shape its peer and stores its figure kind, brush and pen, and each setter asks the peer
 * to redraw only on a real change. FigureIn places the figure within a drawing area.
 */
#include "toolkit/TShape.h"

#include <algorithm>

TShape::TShape(TComponent* AOwner) : TControl(AOwner) { SetPeer(toolkit::createPeer(*this)); }

TOOLKIT_CLASS_INFO_DEFINITION(TShape, TControl, {"Brush"}, {"Pen"}, {"Shape"})

void TShape::SetShape(TShapeType shape)
{
    if (toolkit::assignChanged(shape_, shape))
        Peer().ContentChanged();
}

void TShape::SetBrush(TColor color, TBrushStyle style)
{
    if (color == brushColor_ && style == brushStyle_)
        return;
    brushColor_ = color;
    brushStyle_ = style;
    Peer().ContentChanged();
}

void TShape::SetPen(TColor color, int width, TPenStyle style)
{
    if (color == penColor_ && width == penWidth_ && style == penStyle_)
        return;
    penColor_ = color;
    penWidth_ = width;
    penStyle_ = style;
    Peer().ContentChanged();
}

toolkit::Rect TShape::FigureIn(const toolkit::Rect& area) const
{
    if (shape_ != TShapeType::stSquare && shape_ != TShapeType::stRoundSquare && shape_ != TShapeType::stCircle)
        return area;
    const int side = std::min(area.Width, area.Height);
    // Example: a 100 by 60 area at (0,0) gives side 60 and a square at (20,0), 60 by 60; an odd
    // leftover rounds down.
    return {area.Left + (area.Width - side) / 2, area.Top + (area.Height - side) / 2, side, side};
}
