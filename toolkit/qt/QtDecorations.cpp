#include "toolkit/qt/QtDecorations.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace toolkit::qt {

namespace {

// Where Qt's decorations put their close button and icon, so that a dialog's
// own title bar looks like the main window's.
constexpr int kButtonSide = 18;
constexpr int kButtonRightMargin = 8;
constexpr int kIconSide = 22;
constexpr int kSpacing = 5;
constexpr int kTitlePixelSize = 14;

class TitleBar final : public QWidget {
public:
    TitleBar(QDialog& dialog, const QMargins& margins) : QWidget(&dialog), dialog_(dialog), margins_(margins)
    {
        setGeometry(0, 0, dialog.width(), margins.top());
        // The dialog sizes itself (a message box fixes its size to fit its
        // text), so the bar follows it rather than sitting in its layout.
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &dialog_) {
            if (event->type() == QEvent::Resize) {
                setGeometry(0, 0, dialog_.width(), margins_.top());
            } else if (event->type() == QEvent::Paint) {
                // The dialog paints nothing of its own over its background,
                // and its children paint after it: the edge below the bar.
                QPainter painter(&dialog_);
                drawEdge(painter);
            }
        }
        return false;
    }

    // Qt tells a window's children that it gained or lost the keyboard with
    // these two events, not with a change of activation, and repaints them
    // only where the palette's active and inactive colours differ, which
    // the title's do not: the bar is drawn before the compositor activates
    // the box, and would keep that look.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
            update();
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPalette& colours = palette();
        painter.fillRect(rect(), colours.color(QPalette::Active, QPalette::Window));
        drawEdge(painter);
        // Qt greys the title and buttons of a window that is not active.
        const QColor ink =
            colours.color(isActiveWindow() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
        int textLeft = margins_.left() + kSpacing;
        const QIcon icon = dialog_.windowIcon();
        if (!icon.isNull()) {
            icon.paint(&painter, QRect(textLeft, (height() - kIconSide) / 2, kIconSide, kIconSide));
            textLeft += kIconSide + kSpacing;
        }
        QFont font = painter.font();
        font.setPixelSize(kTitlePixelSize);
        painter.setFont(font);
        painter.setPen(ink);
        // Centred on the whole bar, but never over the icon or the button.
        painter.save();
        painter.setClipRect(QRect(textLeft, 0, closeButton().left() - kSpacing - textLeft, height()));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, dialog_.windowTitle());
        painter.restore();

        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ink, 2));
        const QRectF button = closeButton();
        const qreal arm = button.height() / 4.6;
        const QPointF centre = button.center();
        painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
        painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        pressedOnClose_ = closeButton().contains(event->position().toPoint());
        if (!pressedOnClose_ && dialog_.windowHandle())
            dialog_.windowHandle()->startSystemMove();
    }

    // A click closes the dialog when it both starts and ends on the button,
    // as on the buttons Qt draws.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const bool click = pressedOnClose_ && closeButton().contains(event->position().toPoint());
        pressedOnClose_ = false;
        if (click)
            dialog_.close();
    }

private:
    // A line round the whole dialog, in the bar's and the dialog's own
    // coordinates alike (the bar lies at the dialog's origin): without a
    // frame of the compositor's, a box of the window's colours would melt
    // into the window behind it.
    void drawEdge(QPainter& painter) const
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Dark), 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(0, 0), dialog_.size()).adjusted(0, 0, -1, -1));
        painter.restore();
    }

    QRect closeButton() const
    {
        return QRect(width() - kButtonRightMargin - kButtonSide, (height() - kButtonSide) / 2, kButtonSide,
                     kButtonSide);
    }

    QDialog& dialog_;
    QMargins margins_;
    bool pressedOnClose_ = false;
};

}  // namespace

std::optional<QMargins> qtDecorationMargins(Qt::WindowFlags flags, const QSize& size)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return std::nullopt;
    QWindow probe;
    probe.setFlags(flags);
    probe.resize(size);
    probe.setVisible(true);
    const QMargins margins = probe.frameMargins();
    probe.setVisible(false);
    return margins;
}

void drawOwnTitleBar(QDialog& dialog, const QMargins& margins)
{
    // The window's kind alone: Qt drops the hint from flags that customise
    // the title bar.
    dialog.setWindowFlags((dialog.windowFlags() & Qt::WindowType_Mask) | Qt::FramelessWindowHint);
    // The dialog's contents keep the place they had inside Qt's decorations.
    dialog.setContentsMargins(margins);
    new TitleBar(dialog, margins);
}

}  // namespace toolkit::qt
