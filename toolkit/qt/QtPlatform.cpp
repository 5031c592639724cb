#include "toolkit/qt/QtPeer.h"

#include "toolkit/TForm.h"
#include "toolkit/qt/QtBridge.h"
#include "toolkit/qt/QtDecorations.h"
#include "toolkit/qt/WaylandActivation.h"

#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <QPixmap>
#include <QScreen>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace toolkit::qt {

namespace {

// While Qt connects to the display, a failure is fatal to it; say plainly
// what happened instead of aborting with a core dump. Only then: a fatal
// error once the application is up has another cause, which Qt's own
// handler names, and must not be reported as a display that cannot be
// reached, nor end the program with the exit status of one.
class DisplayFailureReport {
public:
    DisplayFailureReport() { previous_ = qInstallMessageHandler(&report); }
    ~DisplayFailureReport() { end(); }
    void end()
    {
        if (active_)
            qInstallMessageHandler(previous_);
        active_ = false;
    }

private:
    static void report(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type != QtFatalMsg) {
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
            return;
        }
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr,
                     "formautosize: cannot open a window on the display%s%s: %s\n"
                     "Start it from a desktop session, or under a virtual X server: xvfb-run -a formautosize\n",
                     display ? " " : "", display ? display : "", message.toLocal8Bit().constData());
        std::_Exit(1);
    }
    QtMessageHandler previous_;
    bool active_ = true;
};

// The screen as Qt reports it. Text is measured only by controls, which need
// the application; a font can be made before it, so the pixels-per-inch
// answers like a 96 pixels-per-inch screen until then.
class QtScreen final : public TScreen {
public:
    int PixelsPerInch() const override
    {
        if (!qGuiApp || !QGuiApplication::primaryScreen())
            return 96;
        return static_cast<int>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInchY()));
    }
    int TextHeight(const TFont& font) const override { return QFontMetrics(toQFont(font)).height(); }
    int TextWidth(const TFont& font, const std::string& text) const override
    {
        return QFontMetrics(toQFont(font)).horizontalAdvance(toQString(text));
    }
    TFont StatusBarFont() const override
    {
        const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        const int points = system.pointSize() > 0 ? system.pointSize() : 9;
        TFont font(system.family().toStdString(), -MulDiv(points, PixelsPerInch(), 72), DEFAULT_CHARSET, clBtnText);
        font.SetPixelsPerInch(PixelsPerInch());
        return font;
    }
    std::optional<TFrameMetrics> WindowFrame() const override { return std::nullopt; }
};

struct Running {
    DisplayFailureReport report;
    // The program reads no command line, so Qt is handed none either.
    int argc = 1;
    char name[16] = "formautosize";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

// The error box takes the keyboard as soon as it is on the screen, and
// takes it back when its blocked window gets it (a click on that window):
// Return and Escape always reach the box. X11 window managers and Windows do
// that for a modal dialog themselves; a Wayland compositor needs to be asked.
//
// A box raised by a drag of the window's edge appears while the compositor
// resizes the window, and KDE's KWin takes no activation then: the keyboard
// stays with the blocked window, which cannot use it. The compositor ends
// the resize with a configure of the blocked window, which Qt follows with
// an expose event; whenever the blocked window is exposed while it holds
// the keyboard and the box is up, the box asks again, with a fresh token.
class KeyboardToBox final : public QObject {
    static constexpr std::chrono::milliseconds kAfterQtsOwn{200};

public:
    KeyboardToBox(QWidget& box, QWidget* blocked)
        : box_(box), blocked_(blocked), blockedWindow_(blocked ? blocked->windowHandle() : nullptr)
    {
        box_.winId();
        if (box_.windowHandle())
            box_.windowHandle()->installEventFilter(this);
        if (blocked_)
            blocked_->installEventFilter(this);
        if (blockedWindow_)
            blockedWindow_->installEventFilter(this);
    }

    ~KeyboardToBox() override
    {
        if (box_.windowHandle())
            box_.windowHandle()->removeEventFilter(this);
        if (blocked_)
            blocked_->removeEventFilter(this);
        if (blockedWindow_)
            blockedWindow_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QWindow* window = box_.windowHandle();
        if (!window)
            return false;
        if (watched == window && event->type() == QEvent::Expose && window->isExposed() && !exposed_) {
            exposed_ = true;
            // The compositor has the window's role by now and has not
            // placed it yet: its first picture is still to come.
            markModalForGnome(*window);
            activateOnWayland(*window, &keyboard_);
        } else if (watched == blockedWindow_ && event->type() == QEvent::Expose && exposed_ && box_.isVisible() &&
                   QGuiApplication::focusWindow() == blockedWindow_) {
            // Qt's focus window, not QWindow::isActive(): that counts the
            // box active whenever the window it belongs to is.
            activateOnWayland(*window, &keyboard_);
        } else if (watched == blocked_ && event->type() == QEvent::WindowActivate && box_.isVisible()) {
            // Qt 6.4 answers the activation of a blocked window by asking
            // for the activation of its own focus window, which is that
            // blocked window; the box's own request must come after those.
            QTimer::singleShot(kAfterQtsOwn, this, [this] {
                if (box_.isVisible() && box_.windowHandle())
                    activateOnWayland(*box_.windowHandle(), &keyboard_);
            });
        }
        return false;
    }

private:
    QWidget& box_;
    QWidget* blocked_;
    QWindow* blockedWindow_;
    KeyboardEvents keyboard_;
    bool exposed_ = false;
};

// Draws the application's icon from its SVG once the first window has been
// painted (the first paint of any widget, which belongs to one, is followed
// by the rest of its window's before the event loop turns): the pictures
// take a few milliseconds that the window's first frame need not wait for,
// and the window manager shows the icon when it comes. A window manager
// wants small icons and a dock large ones; the SVG is drawn at each size
// rather than one picture scaled.
class IconDrawer final : public QObject {
public:
    explicit IconDrawer(QByteArray svg) : svg_(std::move(svg)) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { Draw(); });
        }
        return false;
    }

private:
    void Draw() const
    {
        QIcon icon;
        for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
            QBuffer buffer;
            buffer.setData(svg_);
            QImageReader reader(&buffer);
            reader.setScaledSize(QSize(side, side));
            const QImage picture = reader.read();
            if (!picture.isNull())
                icon.addPixmap(QPixmap::fromImage(picture));
        }
        if (!icon.isNull())
            QApplication::setWindowIcon(icon);
    }

    QByteArray svg_;
};

class QtPlatform final : public Platform {
public:
    bool DisplayAvailable(std::string& problem) const override
    {
        auto set = [](const char* name) {
            const char* value = std::getenv(name);
            return value && *value;
        };
        if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY"))
            return true;
        problem =
            "no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set).\n"
            "Start it from a desktop session, or under a virtual X server: xvfb-run -a formautosize";
        return false;
    }

    void Start() override
    {
        running_ = std::make_unique<Running>();
        running_->report.end();
        QApplication::setStyle("Fusion");
        installFontSubstitutions();
    }
    void Stop() override
    {
        iconDrawer_.reset();
        running_.reset();
    }

    void SetDesktopEntry(const std::string& id) override
    {
        // Qt names the windows' X11 class after the application, and gives
        // the desktop file name to Wayland as the application id.
        QCoreApplication::setApplicationName(toQString(id));
        QGuiApplication::setDesktopFileName(toQString(id));
    }

    void SetIcon(const unsigned char* image, std::size_t size) override
    {
        iconDrawer_ = std::make_unique<IconDrawer>(
            QByteArray(reinterpret_cast<const char*>(image), static_cast<qsizetype>(size)));
    }

    void Run() override { QApplication::exec(); }
    void ProcessEvents() override { QApplication::processEvents(); }

    void ShowError(const std::string& title, const std::string& message, TForm* mainForm) override
    {
        // The box belongs to the main window even when that is not active
        // (no window manager gives it the focus), so that it stays above it.
        QWidget* parent =
            mainForm && widgetOf(*mainForm)->isVisible() ? widgetOf(*mainForm) : QApplication::activeWindow();
        QMessageBox box(QMessageBox::Critical, toQString(title), toQString(message), QMessageBox::Ok, parent);
        // First, since a message box given a modality is made a dialog
        // again, with a dialog's default flags.
        box.setWindowModality(::Qt::ApplicationModal);
        // A dialog: a title and a close button, nothing to minimise or maximise.
        box.setWindowFlags(::Qt::Dialog | ::Qt::CustomizeWindowHint | ::Qt::WindowTitleHint |
                           ::Qt::WindowCloseButtonHint);
        // Qt's own decorations on Wayland would add the other two buttons.
        if (const auto margins = qtDecorationMargins(box.windowFlags(), box.sizeHint()); margins && !margins->isNull())
            drawOwnTitleBar(box, *margins);
        KeyboardToBox keeper(box, parent);

        box.exec();
    }

    TScreen& RealScreen() override { return screen_; }

private:
    std::unique_ptr<Running> running_;
    std::unique_ptr<IconDrawer> iconDrawer_;
    QtScreen screen_;
};

}  // namespace

}  // namespace toolkit::qt

toolkit::Platform& toolkit::platform()
{
    static qt::QtPlatform platform;
    return platform;
}
