#include "toolkit/TShape.h"

#include "toolkit/DevicePixels.h"
#include "toolkit/QtBridge.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

class ShapeWidget final : public QWidget {
public:
    explicit ShapeWidget(const TShape& shape) : shape_(shape) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int pen = shape_.penStyle_ == TPenStyle::psClear ? 0 : shape_.penWidth_;
        if (pen > 0) {
            static constexpr Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::NoPen};
            QPen qpen(toolkit::toQColor(shape_.penColor_), pen, styles[static_cast<int>(shape_.penStyle_)]);
            qpen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(qpen);
        } else {
            painter.setPen(Qt::NoPen);
        }
        painter.setBrush(shape_.brushStyle_ == TBrushStyle::bsSolid ? QBrush(toolkit::toQColor(shape_.brushColor_))
                                                                     : QBrush(Qt::NoBrush));
        if (toolkit::fractionalScale(painter)) {
            paintOnDevicePixels(painter, pen);
            return;
        }
        // The pen is drawn inside the bounds, as the platform draws it.
        const int inset = pen / 2;
        QRect area = rect().adjusted(inset, inset, -inset - (pen > 0 ? pen % 2 : 0), -inset - (pen > 0 ? pen % 2 : 0));
        if (square()) {
            const int side = std::min(area.width(), area.height());
            area = QRect(area.x() + (area.width() - side) / 2, area.y() + (area.height() - side) / 2, side, side);
        }
        switch (shape_.shape_) {
        case TShapeType::stRectangle:
        case TShapeType::stSquare: painter.drawRect(area); break;
        case TShapeType::stRoundRect:
        case TShapeType::stRoundSquare: {
            const int radius = std::min(area.width(), area.height()) / 4;
            painter.drawRoundedRect(area, radius, radius);
            break;
        }
        case TShapeType::stEllipse:
        case TShapeType::stCircle: painter.drawEllipse(area); break;
        }
    }

private:
    bool square() const
    {
        return shape_.shape_ == TShapeType::stSquare || shape_.shape_ == TShapeType::stRoundSquare ||
               shape_.shape_ == TShapeType::stCircle;
    }

    // The same figure with the widget's bounds and the pen's width rounded
    // to device pixels; the pen stays inside the bounds. A solid rectangle's
    // edges are filled, so each is exactly the pen's width on every side.
    void paintOnDevicePixels(QPainter& painter, int pen) const
    {
        const toolkit::DevicePixels device(painter);
        QRect area = device.rect(rect());
        if (square()) {
            const int side = std::min(area.width(), area.height());
            area = QRect(area.x() + (area.width() - side) / 2, area.y() + (area.height() - side) / 2, side, side);
        }
        const int width = pen > 0 ? device.lineWidth(pen) : 0;
        const QColor color = toolkit::toQColor(shape_.penColor_);
        const bool rectangle = shape_.shape_ == TShapeType::stRectangle || shape_.shape_ == TShapeType::stSquare;
        if (rectangle && (width == 0 || shape_.penStyle_ == TPenStyle::psSolid)) {
            device.fill(area, painter.brush());
            device.frame(area, width, color, color);
            return;
        }
        if (width > 0) {
            QPen qpen = painter.pen();
            qpen.setWidth(width);
            painter.setPen(qpen);
        }
        const qreal half = width / 2.0;
        const QRectF path = QRectF(area).adjusted(half, half, -half, -half);
        switch (shape_.shape_) {
        case TShapeType::stRectangle:
        case TShapeType::stSquare: painter.drawRect(path); break;
        case TShapeType::stRoundRect:
        case TShapeType::stRoundSquare: {
            const qreal radius = std::min(path.width(), path.height()) / 4;
            painter.drawRoundedRect(path, radius, radius);
            break;
        }
        case TShapeType::stEllipse:
        case TShapeType::stCircle: painter.drawEllipse(path); break;
        }
    }

    const TShape& shape_;
};

// The widget only reads the shape when it paints, long after construction.
TShape::TShape(TComponent* AOwner) : TControl(AOwner, new ShapeWidget(*this)) {}

const TClassInfo& TShape::StaticClassInfo()
{
    static const TClassInfo info{"TShape",
                                 &TControl::StaticClassInfo(),
                                 {{"Brush", &info}, {"Pen", &info}, {"Shape", &info}}};
    return info;
}

void TShape::SetShape(TShapeType shape)
{
    if (shape == shape_)
        return;
    shape_ = shape;
    Widget()->update();
}

void TShape::SetBrush(TColor color, TBrushStyle style)
{
    if (color == brushColor_ && style == brushStyle_)
        return;
    brushColor_ = color;
    brushStyle_ = style;
    Widget()->update();
}

void TShape::SetPen(TColor color, int width, TPenStyle style)
{
    if (color == penColor_ && width == penWidth_ && style == penStyle_)
        return;
    penColor_ = color;
    penWidth_ = width;
    penStyle_ = style;
    Widget()->update();
}
