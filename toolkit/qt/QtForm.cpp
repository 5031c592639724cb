#include "toolkit/qt/QtPeer.h"

#include "toolkit/TForm.h"
#include "toolkit/qt/CompositorFrame.h"
#include "toolkit/qt/CrispStyle.h"
#include "toolkit/qt/QtAccessibility.h"
#include "toolkit/qt/QtBridge.h"
#include "toolkit/qt/QtDecorations.h"
#include "toolkit/qt/X11FrameExtents.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <chrono>

namespace toolkit::qt {

namespace {

// How long a start waits for the window manager to say what frame it will
// give the window. Window managers answer in a few milliseconds; one that
// does not answer in time is heard later, and the frame is fitted then.
constexpr std::chrono::milliseconds kFrameAnswerWait{250};

// The form's window as a screen reader sees it: a frame named by its title,
// which is not sensitive while a modal window (the error box) blocks it.
class FormAccessible final : public QAccessibleWidget {
public:
    FormAccessible(QWidget* window, const bool& blocked)
        : QAccessibleWidget(window, QAccessible::Window), blocked_(blocked)
    {}
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (blocked_) {
            state.disabled = true;
            state.active = false;
        }
        return state;
    }

private:
    const bool& blocked_;
};

class FormWindow final : public QWidget, public DescribedWidget {
public:
    explicit FormWindow(TForm& form) : form_(form) {}

    QAccessibleInterface* Describe() override { return new FormAccessible(this, blocked_); }

protected:
    void resizeEvent(QResizeEvent*) override { form_.WindowResized(); }
    void showEvent(QShowEvent*) override { form_.WindowShown(); }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked) {
            const bool blocked = event->type() == QEvent::WindowBlocked;
            if (blocked != blocked_) {
                blocked_ = blocked;
                QAccessible::State changed;
                changed.disabled = true;
                changed.active = true;
                QAccessibleStateChangeEvent notice(this, changed);
                QAccessible::updateAccessibility(&notice);
            }
        }
        return QWidget::event(event);
    }

private:
    TForm& form_;
    bool blocked_ = false;
};

// The window is the client area; the controls sit on a canvas inside a
// scroll area that fills it, so that scrolling moves them all.
class FormPeerQt final : public FormPeer, public QtWidgets {
public:
    explicit FormPeerQt(TForm& form) : window_(form), form_(form)
    {
        describeOwnWidgets();
        scroller_ = new QScrollArea(&window_);
        scroller_->setFrameShape(QFrame::NoFrame);
        // The area is no stop of the tab key; it still scrolls to the
        // control the tab key moves the focus to.
        scroller_->setFocusPolicy(Qt::NoFocus);
        scroller_->setWidgetResizable(false);
        scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        canvas_ = new QWidget;
        canvas_->setAutoFillBackground(false);
        scroller_->setWidget(canvas_);
        scroller_->viewport()->setAutoFillBackground(false);
        for (QScrollBar* bar : {scroller_->horizontalScrollBar(), scroller_->verticalScrollBar()}) {
            useCrispStyle(bar);
            QObject::connect(bar, &QScrollBar::valueChanged, &window_, [this] { form_.WindowScrolled(); });
        }
        window_.setAutoFillBackground(true);
    }

    QWidget* Widget() const override { return const_cast<FormWindow*>(&window_); }
    QWidget* ChildHost() const override { return canvas_; }

    void SetParent(ControlPeer*) override {}
    void SetBounds(const Rect& bounds) override { SetClientBounds(bounds); }
    void SetVisible(bool) override {}
    void SetFont(const TFont& font) override { window_.setFont(toQFont(font)); }
    // The window is named by its title.
    void SetName(const std::string& name) override { window_.setObjectName(toQString(name)); }
    void SetColor(TColor color) override
    {
        QPalette palette = window_.palette();
        palette.setColor(QPalette::Window, toQColor(color));
        window_.setPalette(palette);
    }
    void ContentChanged() override {}
    bool TakesFocus() const override { return false; }
    void SetFocus() override {}
    bool HasFocus() const override { return window_.isActiveWindow(); }

    void SetCaption(const std::string& caption) override { window_.setWindowTitle(toQString(caption)); }
    void SetClientBounds(const Rect& client) override
    {
        window_.setGeometry(client.Left, client.Top, client.Width, client.Height);
    }
    void ResizeClient(int width, int height) override { window_.resize(width, height); }
    Rect ClientBounds() const override
    {
        const QRect area = window_.geometry();
        return {area.x(), area.y(), area.width(), area.height()};
    }
    bool Shown() const override { return window_.isVisible(); }
    WindowState State() const override
    {
        const Qt::WindowStates states = window_.windowState();
        if (states & Qt::WindowMinimized)
            return WindowState::Minimized;
        if (states & Qt::WindowFullScreen)
            return WindowState::FullScreen;
        if (states & Qt::WindowMaximized)
            return WindowState::Maximized;
        return WindowState::Normal;
    }

    // The window manager's answer, asked for while the window is unmapped.
    // Where there is no way to ask, the frame is taken as none until the
    // windowing system shows the window framed.
    std::optional<TFrameMetrics> LearnFrame() override
    {
        // sway draws the frame of its X11 windows too, and its X11 window
        // manager says nothing of it.
        compositorFrame_ =
            CompositorFrame::AttachSway(window_, [this](const TFrameMetrics& frame) { form_.FrameChanged(frame); });
        if (compositorFrame_)
            return std::nullopt;
        frameExtents_ =
            X11FrameExtents::Attach(window_, [this](const TFrameMetrics& frame) { form_.FrameChanged(frame); });
        if (frameExtents_)
            return frameExtents_->Request(kFrameAnswerWait);
        const auto margins = DecorationMargins();
        // No decorations of Qt's own: the compositor draws the frame, or
        // there is none. Where the compositor can be asked, it is, once the
        // window is on the screen; until then the frame is taken as none.
        if (margins == TFrameMetrics{}) {
            compositorFrame_ =
                CompositorFrame::Attach(window_, [this](const TFrameMetrics& frame) { form_.FrameChanged(frame); });
            if (compositorFrame_)
                return std::nullopt;
        }
        return margins;
    }
    std::optional<TFrameMetrics> ShownFrame() const override
    {
        // The widget hears that it is shown before its platform window is,
        // and on Wayland Qt makes its decorations only then.
        const QWindow* handle = window_.windowHandle();
        if (frameExtents_ || compositorFrame_ || !handle || !handle->isVisible())
            return std::nullopt;
        const QRect outer = window_.frameGeometry();
        const QRect inner = window_.geometry();
        return TFrameMetrics{inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                             outer.bottom() - inner.bottom()};
    }
    std::optional<Rect> AvailableArea(const Rect& outer) const override
    {
        const QRect designed(outer.Left, outer.Top, outer.Width, outer.Height);
        QScreen* screen = QGuiApplication::screenAt(designed.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        const QRect area = screen->availableGeometry();
        return Rect{area.x(), area.y(), area.width(), area.height()};
    }

    int ScrollBarExtent() const override { return scroller_->style()->pixelMetric(QStyle::PM_ScrollBarExtent); }
    void SetScrollRange(bool horizontal, bool vertical, int width, int height) override
    {
        scroller_->setGeometry(0, 0, window_.width(), window_.height());
        scroller_->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        scroller_->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        canvas_->resize(shownExtent(width), shownExtent(height));
    }
    void ScrollPosition(int& x, int& y) const override
    {
        x = scroller_->horizontalScrollBar()->value();
        y = scroller_->verticalScrollBar()->value();
    }

    void SetTabOrder(const std::vector<ControlPeer*>& chain) override
    {
        for (std::size_t i = 1; i < chain.size(); ++i)
            QWidget::setTabOrder(widgetOf(*chain[i - 1]), widgetOf(*chain[i]));
    }

    void Show() override { window_.show(); }
    void Close() override { window_.close(); }
    void Later(std::function<void()> work) override { QTimer::singleShot(0, &window_, std::move(work)); }

private:
    // On Wayland the frame is Qt's own decorations where the compositor
    // draws none, and Qt makes them only when a window is shown.
    std::optional<TFrameMetrics> DecorationMargins()
    {
        const std::optional<QMargins> margins = qtDecorationMargins(window_.windowFlags(), window_.size());
        if (!margins)
            return std::nullopt;
        return TFrameMetrics{margins->left(), margins->top(), margins->right(), margins->bottom()};
    }

    FormWindow window_;
    TForm& form_;
    QScrollArea* scroller_ = nullptr;
    QWidget* canvas_ = nullptr;
    std::unique_ptr<X11FrameExtents> frameExtents_;
    std::unique_ptr<CompositorFrame> compositorFrame_;
};

}  // namespace

}  // namespace toolkit::qt

namespace toolkit {

std::unique_ptr<FormPeer> createPeer(TForm& form) { return std::make_unique<qt::FormPeerQt>(form); }

}  // namespace toolkit
