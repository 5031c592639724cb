#pragma once

// Painting on whole device pixels. Only the toolkit's own sources include
// this header.

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QRect>

namespace toolkit {

// True when one logical pixel of the painter is not one device pixel. Qt
// centres a line one logical pixel wide on the edge it is drawn along: at a
// ratio of 2 half of it lies outside the widget on the top and left and is
// clipped away, and at a ratio such as 1.25 it falls between device pixels,
// so that the rasteriser drops it or spreads it over two rows. At 1 the
// controls keep Qt's drawing, or paint the very pixels it would where their
// own fills cost less (frames, grid titles, the status bar's cells). The
// painter's own transform decides, not its device's ratio: a widget painted
// into an image of another ratio (QWidget::render) reports its screen's.
bool scaledToDevice(const QPainter& painter);

// For as long as it lives, switches a painter to the device's own pixels,
// without antialiasing, and maps the edges of the painter's logical
// coordinates to device pixel edges by rounding. Qt rounds the bounds of
// every widget the same way, so a line placed here lies on the same pixels as
// the edges of the widgets around it, and the four edges of a rectangle come
// out equally thick.
class DevicePixels {
public:
    explicit DevicePixels(QPainter& painter);
    ~DevicePixels();
    DevicePixels(const DevicePixels&) = delete;
    DevicePixels& operator=(const DevicePixels&) = delete;

    // The device pixel edge nearest to a logical x or y.
    int x(qreal logical) const { return qRound(dx_ + logical * scaleX_); }
    int y(qreal logical) const { return qRound(dy_ + logical * scaleY_); }
    // The device pixels between a logical rectangle's rounded edges.
    QRect rect(const QRect& logical) const;
    // The device rectangle whose edges, lineWidth() thick, lie just outside
    // the rounded edges of the logical rectangle `inner`: a frame drawn
    // against the contents it surrounds, so that no background shows between
    // the two.
    QRect frameAround(const QRect& inner) const;
    // A line `logical` pixels wide in device pixels: scaled and rounded down
    // but never thinner than one, so that it fits the thinnest of the spans
    // a rounded logical pixel can cover.
    int lineWidth(int logical = 1) const;
    qreal scale() const { return scaleX_; }

    QPainter& painter() const { return painter_; }
    // Paints nothing for an empty or inverted rectangle, which a section of
    // no size gives.
    void fill(const QRect& device, const QBrush& brush) const
    {
        if (!device.isEmpty())
            painter_.fillRect(device, brush);
    }
    // Four edges `width` thick inside a device rectangle: the top and left
    // ones in `topLeft`, then the bottom and right ones in `bottomRight`,
    // which therefore own the two corners the pairs share.
    void frame(const QRect& device, int width, const QColor& topLeft, const QColor& bottomRight) const;

private:
    QPainter& painter_;
    qreal scaleX_ = 1;
    qreal scaleY_ = 1;
    qreal dx_ = 0;
    qreal dy_ = 0;
};

}  // namespace toolkit
