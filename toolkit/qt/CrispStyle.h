#pragma once

// The style the toolkit's framed controls are drawn with. Only the toolkit's
// own sources include this header.

#include <QImage>
#include <QProxyStyle>

#include <map>
#include <vector>

class QWidget;

namespace toolkit {

// Fusion, except that wherever a logical pixel is not one device pixel the
// frames and bevels of the toolkit's controls (scroll areas such as the memo
// and the grids, the edit box, push buttons, panels, grid titles) are drawn
// on whole device pixels. Fusion draws them one logical pixel wide at
// logical coordinates: at a ratio of 2 such a line is one device pixel on
// the top and left and two on the bottom and right, and at a ratio such as
// 1.25 it falls between device pixels, and the rasteriser drops it or
// spreads it over two rows, differently on each side. At a ratio of 1 every
// call goes to Fusion unchanged.
//
// The control that has the focus shows it, however the focus came to it
// (Fusion shows it only once the keyboard has moved it).
//
// A long scroll bar is painted in short bands, which keeps Qt's painting of
// it on the thread that paints (see CrispStyle.cpp); the pixels are
// Fusion's.
//
// A radio button is its whole rectangle, as a platform's option button is:
// a click anywhere on it selects it, and assistive technology is told its
// bounds, not those of its circle and text (which Fusion keeps at least
// the circle's height, whatever height the control is given).
class CrispStyle final : public QProxyStyle {
public:
    CrispStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;

private:
    // Bands of scroll bars as Fusion paints them, by what each shows.
    mutable std::map<std::vector<qint64>, QImage> scrollBarBands_;
};

// Makes a widget use the application's one CrispStyle. The application's own
// style stays Fusion, and so does every widget not handed to this function.
void useCrispStyle(QWidget* widget);

}  // namespace toolkit
