#include "toolkit/qt/CrispStyle.h"

#include "toolkit/qt/DevicePixels.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyleOptionSlider>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace toolkit {

namespace {

// Fusion's colours, as Qt 6's Fusion computes them, so that the frames drawn
// here match the ones Fusion draws at whole ratios.
QColor outline(const QPalette& palette)
{
    if (palette.window().style() == Qt::TexturePattern)
        return QColor(0, 0, 0, 160);
    return palette.window().color().darker(140);
}

QColor highlightedOutline(const QPalette& palette)
{
    QColor color = palette.color(QPalette::Highlight).darker(125);
    if (color.value() > 160)
        color.setHsl(color.hue(), color.saturation(), 160);
    return color;
}

QColor buttonColor(const QPalette& palette)
{
    QColor color = palette.button().color();
    const int gray = qGray(color.rgb());
    color = color.lighter(100 + std::max(1, (180 - gray) / 6));
    color.setHsv(color.hue(), static_cast<int>(color.saturation() * 0.75), color.value());
    return color;
}

QColor mergedColors(const QColor& a, const QColor& b, int factor)
{
    QColor color = a;
    color.setRed(a.red() * factor / 100 + b.red() * (100 - factor) / 100);
    color.setGreen(a.green() * factor / 100 + b.green() * (100 - factor) / 100);
    color.setBlue(a.blue() * factor / 100 + b.blue() * (100 - factor) / 100);
    return color;
}

const QColor kInnerContrastLine(255, 255, 255, 30);
const QColor kTopShadow(0, 0, 0, 18);
const QColor kSectionSeparator(0, 0, 0, 40);

// The logical rectangle inside a frame `width` logical pixels wide.
QRect inside(const QRect& outer, int width) { return outer.adjusted(width, width, -width, -width); }

// The frame of a scroll area: Fusion's single line, here against the
// viewport and scroll bars it surrounds.
void drawScrollAreaFrame(const QStyleOption& option, QPainter& painter)
{
    const DevicePixels device(painter);
    const QColor color = outline(option.palette).lighter(108);
    device.frame(device.frameAround(inside(option.rect, 1)), device.lineWidth(), color, color);
}

// The edit box's outline with Fusion's rounded corners. The straight parts of
// the stroke lie on whole device pixels, so antialiasing only softens the
// corners and leaves every edge fully covered.
void drawLineEditFrame(const QStyleOption& option, QPainter& painter)
{
    const DevicePixels device(painter);
    const bool focus = option.state & QStyle::State_HasFocus;
    const int width = device.lineWidth();
    const QRect& r = option.rect;
    const QRect frame = device.frameAround(inside(r, 1));
    QPainter& p = device.painter();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    const qreal half = width / 2.0;
    const qreal radius = 2 * device.scale();
    p.setPen(QPen(focus ? highlightedOutline(option.palette) : outline(option.palette), width));
    p.drawRoundedRect(QRectF(frame).adjusted(half, half, -half, -half), radius, radius);
    if (focus) {
        QColor soft = highlightedOutline(option.palette);
        soft.setAlpha(40);
        p.setPen(QPen(soft, width));
        p.drawRoundedRect(QRectF(frame).adjusted(width + half, width + half, -width - half, -width - half),
                          radius - width, radius - width);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    const int left = device.x(r.left() + 2);
    device.fill(QRect(left, frame.top() + width, device.x(r.left() + r.width() - 2) - left, width), kTopShadow);
}

// A push button's panel as Fusion draws it (a gradient, an outline with
// rounded corners, a faint line inside it), with the outline's straight
// parts on whole device pixels. Fusion paints it into a pixmap of the
// application's device pixel ratio, which is not the painter's where a
// window's screen has another, and strokes it half a pixel off the edge.
void drawButtonPanel(const QStyleOptionButton& button, QPainter& painter)
{
    const DevicePixels device(painter);
    const QPalette& palette = button.palette;
    const bool enabled = button.state & QStyle::State_Enabled;
    const bool down = button.state & (QStyle::State_Sunken | QStyle::State_On);
    const bool isDefault = enabled && (button.features & QStyleOptionButton::DefaultButton);
    const bool focus = (button.state & QStyle::State_HasFocus) && (button.state & QStyle::State_KeyboardFocusChange);
    QColor face = buttonColor(palette);
    QColor edge = focus || isDefault ? highlightedOutline(palette) : outline(palette);
    if (isDefault)
        face = mergedColors(face, highlightedOutline(palette).lighter(130), 90);
    if (!enabled)
        edge = edge.lighter(115);

    const int width = device.lineWidth();
    const QRectF area = device.rect(button.rect);
    const qreal half = width / 2.0;
    const qreal radius = 2 * device.scale();
    const QRectF stroke = area.adjusted(half, half, -half, -half);
    QPainter& p = device.painter();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    if (down) {
        p.setBrush(face.darker(110));
    } else {
        const QColor base = enabled && (button.state & QStyle::State_MouseOver) ? face : face.darker(104);
        QLinearGradient gradient(area.center().x(), area.top(), area.center().x(), area.bottom());
        gradient.setColorAt(0, base.lighter(124));
        gradient.setColorAt(1, base.lighter(102));
        p.setBrush(gradient);
    }
    p.drawRoundedRect(stroke, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(edge, width));
    p.drawRoundedRect(stroke, radius, radius);
    p.setPen(QPen(kInnerContrastLine, width));
    p.drawRoundedRect(stroke.adjusted(width, width, -width, -width), radius, radius);
}

// A QFrame panel (the toolkit's TPanel): a shade panel as qDrawShadePanel
// draws it, light above and left when raised, dark when sunken.
void drawPanel(const QStyleOptionFrame& option, QPainter& painter, const QWidget* widget)
{
    const DevicePixels device(painter);
    QColor topLeft = option.palette.light().color();
    QColor bottomRight = option.palette.dark().color();
    if (option.state & QStyle::State_Sunken) {
        std::swap(topLeft, bottomRight);
    } else if (!(option.state & QStyle::State_Raised)) {
        topLeft = bottomRight = option.palette.color(widget ? widget->foregroundRole() : QPalette::WindowText);
    }
    const int width = device.lineWidth(option.lineWidth);
    const QRect inner = device.rect(inside(option.rect, option.lineWidth));
    device.frame(inner.adjusted(-width, -width, width, width), width, topLeft, bottomRight);
}

// One title of a grid, Fusion's gradient and lines painted in device pixels
// instead of through Fusion's cached pixmap, which is drawn at a fractional
// position and so loses a column of the bottom line at every section edge.
void drawHeaderSection(const QStyleOptionHeader& header, QPainter& painter)
{
    const DevicePixels device(painter);
    const int width = device.lineWidth();
    const QRect area = device.rect(header.rect);
    QColor start = buttonColor(header.palette).lighter(104);
    QColor stop = buttonColor(header.palette).darker(102);
    const auto* v2 = qstyleoption_cast<const QStyleOptionHeaderV2*>(&header);
    if (v2 && v2->isSectionDragTarget) {
        stop = start.darker(130);
        start = start.darker(130);
    }
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    if (header.palette.window().gradient()) {
        gradient.setStops(header.palette.window().gradient()->stops());
    } else {
        gradient.setColorAt(0, start);
        gradient.setColorAt(0.5, mergedColors(start, stop, 60));
        gradient.setColorAt(0.501, mergedColors(start, stop, 40));
        gradient.setColorAt(0.92, stop);
        gradient.setColorAt(1, stop.darker(104));
    }
    device.fill(area, gradient);
    device.fill(QRect(area.left(), area.top(), area.width(), width), kInnerContrastLine);
    device.fill(QRect(area.left(), area.bottom() - width + 1, area.width(), width), outline(header.palette));
    const int above = area.height() - width;
    if (header.orientation == Qt::Horizontal && header.position != QStyleOptionHeader::End &&
        header.position != QStyleOptionHeader::OnlyOneSection) {
        device.fill(QRect(area.right() - width + 1, area.top(), width, above), kSectionSeparator);
        device.fill(QRect(area.right() - 2 * width + 1, area.top(), width, above), kInnerContrastLine);
    } else if (header.orientation == Qt::Vertical) {
        device.fill(QRect(area.right() - width + 1, area.top(), width, area.height()), outline(header.palette));
    }
}

// Fusion paints a push button's panel into a pixmap of the panel's whole
// size, then copies it to the screen: for a button that a record made huge,
// that pixmap alone would be gigabytes. Such a panel is painted straight
// onto the widget instead, only where the widget can be seen. (Grid titles
// never go through Fusion's pixmaps: see drawControl.)
constexpr qint64 kLargestCachedArea = 1024 * 1024;

bool tooLargeToCache(const QRect& rect) { return qint64(rect.width()) * rect.height() > kLargestCachedArea; }

// The part of a huge button panel that can be seen, with a margin so that
// the panel's frame stays out of sight.
QRect seenPart(const QRect& rect, const QWidget& widget)
{
    constexpr int kMargin = 8;
    return rect & widget.visibleRegion().boundingRect().adjusted(-kMargin, -kMargin, kMargin, kMargin);
}

// Fusion draws a scroll bar's lines pixel by pixel and fills its gradients
// row by row, and Qt's rasteriser hands any such batch of 96 pixels or rows
// or more to the application's thread pool in pieces, then waits for them:
// on a size change, the waking of those threads takes longer than the
// painting. A long scroll bar is painted in bands along its length short
// enough that no batch reaches that (a rectangle's outline is one batch:
// twice the band's length and twice the bar's thickness), each into an image
// of the band's size, which clips whatever Fusion draws to the band.
//
// Fusion's groove covers the whole bar with the opaque button colour, so
// each band is the pixels Fusion paints there, but for one thing: where a
// rectangle's outline is cut across its long sides, the rasteriser no longer
// knows that the outline's last pixel is its first, and blends the corner it
// starts from twice. Down a vertical bar the cut sides are the short ones
// and nothing changes; across a horizontal one the corners of the bar and of
// its parts are painted again, in one go, by Fusion on an image of the whole
// bar clipped to them (and kept, as the bands are).
//
// What a band shows is a matter of what the bar is drawn as (its state,
// palette, thickness) and of where the bar's parts (the arrows, the groove,
// the handle) begin and end about the band, nothing else: Fusion's shading
// runs across the bar, so between the parts' ends the bar is the same all
// along its length. Bands are kept by that and painted again only when no
// band so far has shown the same; a size change that moves the bar's ends
// and handle finds most of its bands kept. The bands are laid so that each
// part's end falls at the same place in its band whatever the bar's length.
struct ScrollBarBands {
    static constexpr int kLargestBatch = 95;
    static constexpr int kShortestBand = 8;
    static constexpr int kReach = 2;     // how far Fusion's outlines lie from its parts' rectangles
    static constexpr int kEndReach = 4;  // how far from a part's end Fusion draws the end
    static constexpr std::size_t kKept = 512;
    static constexpr qint64 kOut = std::numeric_limits<qint64>::min();
    static constexpr qint64 kBefore = kOut + 1;
    static constexpr qint64 kAfter = std::numeric_limits<qint64>::max();

    const QStyleOptionSlider& bar;
    const QRect& r = bar.rect;
    const bool across = bar.orientation == Qt::Horizontal;
    const int length = across ? r.width() : r.height();
    const int thickness = across ? r.height() : r.width();
    const int band = (kLargestBatch - 2 * thickness) / 2;
    QRect parts[7];

    ScrollBarBands(const QStyle& style, const QStyleOptionSlider& b, const QWidget* widget) : bar(b)
    {
        const QStyle::SubControl controls[] = {QStyle::SC_ScrollBarGroove,  QStyle::SC_ScrollBarSubLine,
                                               QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSlider,
                                               QStyle::SC_ScrollBarSubPage, QStyle::SC_ScrollBarAddPage};
        parts[0] = r;
        for (int i = 0; i < 6; ++i)
            parts[i + 1] = style.subControlRect(QStyle::CC_ScrollBar, &bar, controls[i], widget);
    }

    // (A bar too large for an image of its size, which only a record could
    // make, is painted whole.)
    bool worthIt() const { return band >= kShortestBand && length > band && !r.isEmpty() && !tooLargeToCache(r); }

    int begin(const QRect& part) const { return across ? part.left() - r.left() : part.top() - r.top(); }
    int end(const QRect& part) const { return across ? part.right() - r.left() : part.bottom() - r.top(); }
    QPoint place(int start) const
    {
        return across ? QPoint(r.left() + start, r.top()) : QPoint(r.left(), r.top() + start);
    }

    // Where the bands start: one at each part's end, that end kEndReach into
    // it, and between them as many as fill the stretch, the last of them
    // ending where the next end's band begins.
    std::vector<int> starts() const
    {
        std::vector<int> ends;
        for (const QRect& part : parts) {
            ends.push_back(begin(part));
            ends.push_back(end(part));
        }
        std::sort(ends.begin(), ends.end());
        std::vector<int> result;
        int covered = 0;  // the first row no band covers yet
        const auto fillTo = [&](int until) {
            for (; covered < until; covered += band)
                result.push_back(std::clamp(std::min(covered, until - band), 0, length - band));
        };
        for (const int e : ends) {
            const int start = std::clamp(e - kEndReach, 0, length - band);
            if (e + kEndReach < covered)
                continue;
            fillTo(start);
            result.push_back(start);
            covered = start + band;
        }
        fillTo(length);
        return result;
    }

    // What Fusion's pixels from `start` to `extent` further along the bar
    // depend on, with `more` to tell apart what is not a band.
    std::vector<qint64> key(int start, int extent, std::initializer_list<qint64> more = {}) const
    {
        std::vector<qint64> key = {across,
                                   thickness,
                                   extent,
                                   qint64(bar.state),
                                   qint64(bar.activeSubControls),
                                   qint64(bar.subControls),
                                   qint64(bar.direction),
                                   bar.palette.cacheKey()};
        key.insert(key.end(), more);
        const int from = start - kEndReach, to = start + extent - 1 + kEndReach;
        for (const QRect& part : parts) {
            const int b = begin(part), e = end(part);
            const bool out = e < from || b > to;
            key.push_back(out ? kOut : b < from ? kBefore : b - start);
            key.push_back(out ? kOut : e > to ? kAfter : e - start);
        }
        return key;
    }
};

using KeptBands = std::map<std::vector<qint64>, QImage>;

const QImage& keep(KeptBands& kept, std::vector<qint64> key, QImage image)
{
    if (kept.size() >= ScrollBarBands::kKept)
        kept.clear();
    return kept.emplace(std::move(key), std::move(image)).first->second;
}

void drawScrollBarInBands(const QStyle& style, const QStyleOptionSlider& bar, QPainter& painter, const QWidget* widget,
                          KeptBands& kept, const std::function<void(QPainter&)>& paintWhole)
{
    const ScrollBarBands bands(style, bar, widget);
    if (!bands.worthIt()) {
        paintWhole(painter);
        return;
    }
    const QRect& r = bar.rect;
    const bool across = bands.across;
    QImage image(across ? bands.band : r.width(), across ? r.height() : bands.band,
                 QImage::Format_ARGB32_Premultiplied);
    for (const int start : bands.starts()) {
        const QPoint at = bands.place(start);
        std::vector<qint64> key = bands.key(start, bands.band);
        if (const auto shown = kept.find(key); shown != kept.end()) {
            painter.drawImage(at, shown->second);
            continue;
        }
        {
            QPainter bandPainter(&image);
            bandPainter.translate(-at);
            paintWhole(bandPainter);
        }
        painter.drawImage(at, keep(kept, std::move(key), image.copy()));
    }
    if (!across)
        return;
    // The corners are kept too, by what is about them.
    constexpr int kReach = ScrollBarBands::kReach;
    constexpr qint64 kCorner = -1;
    std::vector<QRect> squares;
    for (const QRect& rect : bands.parts) {
        for (const QPoint corner : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
            const QRect square = QRect(corner - QPoint(kReach, kReach), QSize(2 * kReach + 1, 2 * kReach + 1)) & r;
            if (!square.isEmpty() && std::find(squares.begin(), squares.end(), square) == squares.end())
                squares.push_back(square);
        }
    }
    QRegion missing;
    std::vector<std::pair<QRect, std::vector<qint64>>> unkept;
    for (const QRect& square : squares) {
        std::vector<qint64> key =
            bands.key(square.left() - r.left(), square.width(), {kCorner, square.top() - r.top(), square.height()});
        if (const auto shown = kept.find(key); shown != kept.end()) {
            painter.drawImage(square.topLeft(), shown->second);
        } else {
            missing += square;
            unkept.emplace_back(square, std::move(key));
        }
    }
    if (unkept.empty())
        return;
    QImage whole(r.size(), QImage::Format_ARGB32_Premultiplied);
    whole.paintEngine()->setSystemClip(missing.translated(-r.topLeft()));
    {
        QPainter wholePainter(&whole);
        wholePainter.translate(-r.topLeft());
        paintWhole(wholePainter);
    }
    for (auto& [square, key] : unkept)
        painter.drawImage(square.topLeft(), keep(kept, std::move(key), whole.copy(square.translated(-r.topLeft()))));
}

}  // namespace

CrispStyle::CrispStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

void CrispStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    // Fusion shows the focus only once the keyboard has moved it; here the
    // control that has the focus always shows it.
    QStyleOptionFocusRect focus;
    QStyleOptionButton focusedButton;
    if (option && (option->state & State_HasFocus) && !(option->state & State_KeyboardFocusChange)) {
        if (const auto* rect = qstyleoption_cast<const QStyleOptionFocusRect*>(option);
            rect && element == PE_FrameFocusRect) {
            focus = *rect;
            focus.state |= State_KeyboardFocusChange;
            option = &focus;
        } else if (const auto* panel = qstyleoption_cast<const QStyleOptionButton*>(option);
                   panel && element == PE_PanelButtonCommand) {
            focusedButton = *panel;
            focusedButton.state |= State_KeyboardFocusChange;
            option = &focusedButton;
        }
    }
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    QStyleOptionButton seen;
    if (element == PE_PanelButtonCommand && button && painter && widget && tooLargeToCache(button->rect)) {
        seen = *button;
        seen.rect = seenPart(button->rect, *widget);
        option = button = &seen;
    }
    // A scroll area's frame at every ratio: at 1 it is Fusion's line on the
    // same pixels, filled rather than stroked with a pen of Fusion's, which
    // the rasteriser walks down every row of a frame for. Fusion draws a
    // combo box's popup frame as a menu panel.
    if (element == PE_Frame && option && painter && !(widget && widget->inherits("QComboBoxPrivateContainer"))) {
        drawScrollAreaFrame(*option, *painter);
        return;
    }
    if (option && painter && scaledToDevice(*painter)) {
        switch (element) {
        case PE_FrameLineEdit: drawLineEditFrame(*option, *painter); return;
        case PE_PanelButtonCommand:
            // A flat button has no panel; Fusion draws what it has.
            if (button && !(button->features & QStyleOptionButton::Flat)) {
                drawButtonPanel(*button, *painter);
                return;
            }
            break;
        default: break;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void CrispStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    if (option && painter && scaledToDevice(*painter)) {
        if (element == CE_ShapedFrame) {
            const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
            if (frame && frame->frameShape == QFrame::Panel && frame->lineWidth > 0) {
                drawPanel(*frame, *painter, widget);
                return;
            }
        }
    }
    // A grid title at every ratio: at 1 the same pixels as Fusion's, which
    // it paints into a pixmap of the section's size first, again for every
    // size a section is given.
    if (element == CE_HeaderSection && option && painter) {
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option)) {
            drawHeaderSection(*header, *painter);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void CrispStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const
{
    if (control == CC_ScrollBar && option && painter && !scaledToDevice(*painter) &&
        !styleHint(SH_ScrollBar_Transient, option, widget) && option->palette.button().isOpaque()) {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            drawScrollBarInBands(*this, *bar, *painter, widget, scrollBarBands_, [&](QPainter& band) {
                QProxyStyle::drawComplexControl(control, option, &band, widget);
            });
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect CrispStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if ((element == SE_RadioButtonClickRect || element == SE_CheckBoxClickRect) && option)
        return option->rect;
    return QProxyStyle::subElementRect(element, option, widget);
}

void useCrispStyle(QWidget* widget)
{
    // One style for the application, freed with it; a later application
    // (the in-process tests make several) gets a new one.
    static QPointer<CrispStyle> style;
    if (!style) {
        style = new CrispStyle;
        style->setParent(qApp);
    }
    widget->setStyle(style);
}

}  // namespace toolkit
