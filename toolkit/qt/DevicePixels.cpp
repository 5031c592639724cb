/*
 * Converts a painter's logical coordinates to whole device pixels, for a painter whose mapping is
 * only a scale and a translation. A DevicePixels object holds the painter's state while it lives:
 * the constructor records the mapping and switches the painter to device coordinates, and the
 * destructor restores it, so drawing through it must end before it is destroyed.
 */
#include "toolkit/qt/DevicePixels.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

namespace toolkit {

bool scaledToDevice(const QPainter& painter)
{
    const QTransform toDevice = painter.deviceTransform();
    // Either axis differing from 1 counts as scaled; the tolerance treats a ratio of 1 with
    // rounding error as unscaled.
    return std::abs(toDevice.m11() - 1) > 1e-6 || std::abs(toDevice.m22() - 1) > 1e-6;
}

DevicePixels::DevicePixels(QPainter& painter) : painter_(painter)
{
    // The toolkit only ever scales and moves its painters; the mapping to
    // device pixels is therefore a scale and a translation.
    const QTransform toDevice = painter.deviceTransform();
    Q_ASSERT(toDevice.type() <= QTransform::TxScale);
    scaleX_ = toDevice.m11();
    scaleY_ = toDevice.m22();
    dx_ = toDevice.dx();
    dy_ = toDevice.dy();
    painter_.save();
    // Combining with the inverse cancels the device mapping, so later coordinates are device
    // pixels.
    painter_.setWorldTransform(toDevice.inverted(), true);
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

DevicePixels::~DevicePixels() { painter_.restore(); }

QRect DevicePixels::rect(const QRect& logical) const
{
    const int left = x(logical.x());
    const int top = y(logical.y());
    // Each edge is mapped on its own and the size taken from the mapped edges, so rectangles
    // sharing a logical edge share a device edge.
    return QRect(left, top, x(logical.x() + logical.width()) - left, y(logical.y() + logical.height()) - top);
}

QRect DevicePixels::frameAround(const QRect& inner) const
{
    const int width = lineWidth();
    return rect(inner).adjusted(-width, -width, width, width);
}

// For example, one logical pixel is 1 device pixel at 1.25, 2 at 2, and at 0.5 floor gives 0,
// which max raises to 1.
int DevicePixels::lineWidth(int logical) const
{
    // The small allowance keeps a ratio such as 2.0000001 from losing a pixel.
    return std::max(1, static_cast<int>(std::floor(logical * scaleX_ + 1e-6)));
}

void DevicePixels::frame(const QRect& device, int width, const QColor& topLeft, const QColor& bottomRight) const
{
    if (device.isEmpty() || width <= 0)
        return;
    // The bottom and right strips are filled after the top and left, so the bottom-right colour
    // wins where they overlap at two corners.
    painter_.fillRect(QRect(device.left(), device.top(), device.width(), width), topLeft);
    painter_.fillRect(QRect(device.left(), device.top(), width, device.height()), topLeft);
    painter_.fillRect(QRect(device.left(), device.bottom() - width + 1, device.width(), width), bottomRight);
    painter_.fillRect(QRect(device.right() - width + 1, device.top(), width, device.height()), bottomRight);
}

}  // namespace toolkit
