#include "toolkit/TApplication.h"

#include "toolkit/QtBridge.h"
#include "toolkit/TForm.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QBuffer>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

TApplication* Application = nullptr;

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

}  // namespace

struct TApplication::Qt {
    DisplayFailureReport report;
    // The program reads no command line, so Qt is handed none either.
    int argc = 1;
    char name[16] = "formautosize";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

TApplication::TApplication() : TComponent(nullptr)
{
    qt_ = std::make_unique<Qt>();
    qt_->report.end();
    QApplication::setStyle("Fusion");
    toolkit::installFontSubstitutions();
    presenter_ = [this](const std::string& title, const std::string& message) {
        // The box belongs to the main window even when that is not active
        // (no window manager gives it the focus), so that it stays above it.
        QWidget* parent = mainForm_ && mainForm_->Widget()->isVisible() ? mainForm_->Widget()
                                                                        : QApplication::activeWindow();
        QMessageBox box(QMessageBox::Critical, toolkit::toQString(title), toolkit::toQString(message),
                        QMessageBox::Ok, parent);
        // A dialog: a title and a close button, nothing to minimise or maximise.
        box.setWindowFlags(::Qt::Dialog | ::Qt::CustomizeWindowHint | ::Qt::WindowTitleHint |
                           ::Qt::WindowCloseButtonHint);
        box.setWindowModality(::Qt::ApplicationModal);
        box.exec();
    };
    Application = this;
}

TApplication::~TApplication()
{
    DestroyComponents();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize() {}

void TApplication::SetDesktopEntry(const std::string& id)
{
    // Qt names the windows' X11 class after the application, and gives the
    // desktop file name to Wayland as the application id.
    QCoreApplication::setApplicationName(toolkit::toQString(id));
    QGuiApplication::setDesktopFileName(toolkit::toQString(id));
}

void TApplication::SetIcon(const unsigned char* image, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(image), static_cast<qsizetype>(size));
    // A window manager wants small icons and a dock large ones; an SVG is
    // drawn at each size rather than one picture scaled.
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        reader.setScaledSize(QSize(side, side));
        const QImage picture = reader.read();
        if (!picture.isNull())
            icon.addPixmap(QPixmap::fromImage(picture));
    }
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}

bool TApplication::DisplayAvailable(std::string& problem)
{
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY"))
        return true;
    problem = "no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set).\n"
              "Start it from a desktop session, or under a virtual X server: xvfb-run -a formautosize";
    return false;
}

void TApplication::FormCreated(TForm& form)
{
    if (!mainForm_)
        mainForm_ = &form;
    form.AfterConstruction();
}

void TApplication::Run()
{
    if (!mainForm_)
        return;
    mainForm_->Show();
    QApplication::exec();
}

std::string TApplication::ErrorBoxText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

void TApplication::ShowException(const std::exception& error)
{
    if (showingError_)
        return;
    showingError_ = true;
    try {
        presenter_(title_, ErrorBoxText(error.what()));
    } catch (...) {
    }
    showingError_ = false;
}
