#include "toolkit/qt/CompositorFrame.h"

#include "toolkit/qt/X11FrameExtents.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QEvent>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// sway speaks i3's IPC on the socket its clients find in SWAYSOCK: a magic
// string, the payload's length and the message type in the machine's byte
// order, then the payload. GET_TREE answers with every node as JSON,
// each window with its rectangles: `rect` takes the borders in, not the
// title bar, `deco_rect` is the title bar, and `window_rect` is the client
// within `rect`.
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::size_t kHeaderSize = sizeof kMagic + 8;
constexpr std::uint32_t kGetTree = 4;
// A tree is a few kilobytes a window; anything this large is not a reply
// worth reading.
constexpr std::uint32_t kLargestReply = 64u << 20;
// How often, and how long, to look for a window the compositor has not put
// in its tree yet: it does so when the window's first picture arrives.
constexpr int kRetryMs = 50;
constexpr int kRetries = 60;

std::optional<TFrameMetrics> frameOfNode(const QJsonObject& node)
{
    const QJsonObject rect = node.value(QLatin1String("rect")).toObject();
    const QJsonObject window = node.value(QLatin1String("window_rect")).toObject();
    const QJsonObject deco = node.value(QLatin1String("deco_rect")).toObject();
    auto number = [](const QJsonObject& object, const char* name) {
        return object.value(QLatin1String(name)).toInt(-1);
    };
    const int width = number(rect, "width"), height = number(rect, "height");
    const int x = number(window, "x"), y = number(window, "y");
    const int innerWidth = number(window, "width"), innerHeight = number(window, "height");
    const int title = deco.isEmpty() ? 0 : number(deco, "height");
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || innerWidth <= 0 || innerHeight <= 0 || title < 0)
        return std::nullopt;
    const int right = width - x - innerWidth, bottom = height - y - innerHeight;
    constexpr int kLargest = 1024;
    if (right < 0 || bottom < 0 || x > kLargest || y + title > kLargest || right > kLargest || bottom > kLargest)
        return std::nullopt;
    return TFrameMetrics{x, y + title, right, bottom};
}

// The window's node: this process's, with the window's title. Several
// windows of the process may be in the tree (an error box).
std::optional<QJsonObject> findNode(const QJsonObject& node, qint64 pid, const QString& title, int depth = 0)
{
    if (depth > 256)
        return std::nullopt;
    if (node.value(QLatin1String("pid")).toInteger(-1) == pid && node.value(QLatin1String("name")).toString() == title)
        return node;
    for (const char* children : {"nodes", "floating_nodes"}) {
        const QJsonArray list = node.value(QLatin1String(children)).toArray();
        for (const QJsonValue& child : list) {
            if (auto found = findNode(child.toObject(), pid, title, depth + 1))
                return found;
        }
    }
    return std::nullopt;
}

// What asking a compositor takes, whatever it is asked through: one question
// at a time, asked again after the answer when the window changed meanwhile;
// a window not yet on the compositor's books looked for again for a while
// after it is shown; each frame passed on once.
class AskingFrame : public QObject, public CompositorFrame {
public:
    AskingFrame(QWidget& window, ChangeHandler onChange) : window_(window), onChange_(std::move(onChange))
    {
        retry_.setSingleShot(true);
        retry_.setInterval(kRetryMs);
        QObject::connect(&retry_, &QTimer::timeout, this, [this] { Ask(); });
        window_.installEventFilter(this);
    }

    ~AskingFrame() override { window_.removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_) {
            switch (event->type()) {
            case QEvent::Show: retries_ = kRetries; [[fallthrough]];
            case QEvent::Resize:
            case QEvent::WindowStateChange: Ask(); break;
            default: break;
            }
        }
        return false;
    }

    // Sends the question; false when it cannot be asked.
    virtual bool Send() = 0;

    // The compositor's answer: the window's frame, or nullopt when it does
    // not know the window (yet).
    void Answered(const std::optional<TFrameMetrics>& frame)
    {
        waiting_ = false;
        if (!frame) {
            if (retries_ > 0) {
                --retries_;
                retry_.start();
            }
        } else if (frame != last_) {
            last_ = frame;
            if (onChange_)
                onChange_(*frame);
        }
        if (again_)
            Ask();
    }

    // The compositor went away or spoke nonsense: ask no more, and keep the
    // frame last learnt.
    void Break()
    {
        broken_ = true;
        waiting_ = false;
        retry_.stop();
    }

    QWidget& window_;

private:
    void Ask()
    {
        if (broken_)
            return;
        if (waiting_) {
            again_ = true;
            return;
        }
        again_ = false;
        waiting_ = true;
        if (!Send())
            Break();
    }

    ChangeHandler onChange_;
    QTimer retry_;
    std::optional<TFrameMetrics> last_;
    int retries_ = 0;
    bool waiting_ = false;
    bool again_ = false;
    bool broken_ = false;
};

class SwayFrame final : public AskingFrame {
public:
    SwayFrame(QWidget& window, ChangeHandler onChange, int socket)
        : AskingFrame(window, std::move(onChange)), socket_(socket), notifier_(socket, QSocketNotifier::Read)
    {
        QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
    }

    ~SwayFrame() override
    {
        notifier_.setEnabled(false);
        ::close(socket_);
    }

private:
    bool Send() override
    {
        char header[kHeaderSize];
        std::memcpy(header, kMagic, sizeof kMagic);
        const std::uint32_t length = 0, type = kGetTree;
        std::memcpy(header + sizeof kMagic, &length, 4);
        std::memcpy(header + sizeof kMagic + 4, &type, 4);
        return ::send(socket_, header, sizeof header, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof header);
    }

    void Read()
    {
        char chunk[16384];
        for (;;) {
            const ssize_t got = ::recv(socket_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got > 0) {
                reply_.append(chunk, static_cast<int>(got));
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                Stop();
                return;
            }
            break;
        }
        while (reply_.size() >= static_cast<qsizetype>(kHeaderSize)) {
            if (std::memcmp(reply_.constData(), kMagic, sizeof kMagic) != 0) {
                Stop();
                return;
            }
            std::uint32_t length = 0, type = 0;
            std::memcpy(&length, reply_.constData() + sizeof kMagic, 4);
            std::memcpy(&type, reply_.constData() + sizeof kMagic + 4, 4);
            if (length > kLargestReply) {
                Stop();
                return;
            }
            if (reply_.size() < static_cast<qsizetype>(kHeaderSize + length))
                return;
            const QByteArray payload = reply_.mid(kHeaderSize, length);
            reply_.remove(0, static_cast<qsizetype>(kHeaderSize + length));
            if (type != kGetTree)
                continue;
            const QJsonObject root = QJsonDocument::fromJson(payload).object();
            const auto node = findNode(root, QCoreApplication::applicationPid(), window_.windowTitle());
            Answered(node ? frameOfNode(*node) : std::nullopt);
        }
    }

    void Stop()
    {
        notifier_.setEnabled(false);
        Break();
    }

    int socket_;
    QSocketNotifier notifier_;
    QByteArray reply_;
};

// KWin offers its session's clients scripts, loaded over D-Bus, that read
// every window's frame and buffer geometry; a script reports this process's
// windows back to an object the toolkit puts on the session bus, then says
// it is done. Reports are taken from KWin's own connection only.
constexpr char kKWinService[] = "org.kde.KWin";
constexpr char kScriptingPath[] = "/Scripting";
constexpr char kScriptingInterface[] = "org.kde.kwin.Scripting";
constexpr char kReportPath[] = "/org/formautosize/CompositorFrame";
constexpr char kReportInterface[] = "org.formautosize.CompositorFrame";
// How long a script may take to report before it is given up on.
constexpr int kScriptAnswerMs = 2000;

class KWinFrame final : public AskingFrame {
public:
    KWinFrame(QWidget& window, ChangeHandler onChange, QDBusConnection bus)
        : AskingFrame(window, std::move(onChange)), bus_(std::move(bus)), reports_(*this)
    {
        timeout_.setSingleShot(true);
        timeout_.setInterval(kScriptAnswerMs);
        QObject::connect(&timeout_, &QTimer::timeout, this, [this] { Finish(); });
    }

    bool Listen() { return bus_.registerVirtualObject(QLatin1String(kReportPath), &reports_); }

    ~KWinFrame() override
    {
        bus_.unregisterObject(QLatin1String(kReportPath));
        Unload();
    }

private:
    class Reports final : public QDBusVirtualObject {
    public:
        explicit Reports(KWinFrame& owner) : owner_(owner) {}
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
        {
            if (message.interface() != QLatin1String(kReportInterface))
                return false;
            owner_.Heard(message);
            connection.send(message.createReply());
            return true;
        }
        QString introspect(const QString&) const override { return {}; }

    private:
        KWinFrame& owner_;
    };

    bool Send() override
    {
        const QDBusReply<QString> owner = bus_.interface()->serviceOwner(QLatin1String(kKWinService));
        if (!owner.isValid())
            return false;
        kwin_ = owner.value();
        ++serial_;
        found_.reset();
        script_ = std::make_unique<QTemporaryFile>();
        if (!script_->open())
            return false;
        script_->write(Script().toUtf8());
        script_->flush();
        plugin_ = QStringLiteral("formautosize-frame-%1-%2").arg(QCoreApplication::applicationPid()).arg(serial_);
        QDBusMessage load =
            QDBusMessage::createMethodCall(QLatin1String(kKWinService), QLatin1String(kScriptingPath),
                                           QLatin1String(kScriptingInterface), QStringLiteral("loadScript"));
        load << script_->fileName() << plugin_;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(load), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<int> id = *call;
            if (id.isError() || id.value() < 0) {
                Finish();
                return;
            }
            Run(id.value(), true);
        });
        timeout_.start();
        return true;
    }

    // KWin 6 puts a loaded script at /Scripting/Script<id>, KWin 5 at /<id>.
    void Run(int id, bool newest)
    {
        const QString path = newest ? QStringLiteral("%1/Script%2").arg(QLatin1String(kScriptingPath)).arg(id)
                                    : QStringLiteral("/%1").arg(id);
        QDBusMessage run = QDBusMessage::createMethodCall(QLatin1String(kKWinService), path,
                                                          QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run"));
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(run), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                         [this, id, newest](QDBusPendingCallWatcher* call) {
                             call->deleteLater();
                             if (!call->isError())
                                 return;
                             if (newest)
                                 Run(id, false);
                             else
                                 Finish();
                         });
    }

    QString Script() const
    {
        // Nothing but numbers and JSON-quoted strings goes into the text.
        auto quoted = [](const QString& text) {
            const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
            return QString::fromUtf8(array.mid(1, array.size() - 2));
        };
        return QStringLiteral(
                   "(function () {\n"
                   "    var pid = %1, serial = %2, service = %3, path = %4, iface = %5;\n"
                   "    var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
                   "    for (var i = 0; i < windows.length; ++i) {\n"
                   "        var w = windows[i];\n"
                   "        if (w.pid !== pid || !w.frameGeometry || !w.bufferGeometry)\n"
                   "            continue;\n"
                   "        var f = w.frameGeometry, b = w.bufferGeometry;\n"
                   "        callDBus(service, path, iface, 'Report', serial, String(w.caption), b.x - f.x, b.y - f.y,\n"
                   "                 f.x + f.width - b.x - b.width, f.y + f.height - b.y - b.height);\n"
                   "    }\n"
                   "    callDBus(service, path, iface, 'Done', serial);\n"
                   "})();\n")
            .arg(QCoreApplication::applicationPid())
            .arg(serial_)
            .arg(quoted(bus_.baseService()), quoted(QLatin1String(kReportPath)),
                 quoted(QLatin1String(kReportInterface)));
    }

    void Heard(const QDBusMessage& message)
    {
        const QList<QVariant> args = message.arguments();
        if (message.service() != kwin_ || kwin_.isEmpty() || args.isEmpty() || args.first().toInt() != serial_ ||
            !script_)
            return;
        if (message.member() == QLatin1String("Done")) {
            Finish();
            return;
        }
        if (message.member() != QLatin1String("Report") || args.size() != 6 ||
            args.at(1).toString() != window_.windowTitle())
            return;
        int sides[4];
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            const double side = args.at(2 + i).toDouble(&ok);
            constexpr double kLargest = 1024;
            if (!ok || !std::isfinite(side) || side < 0 || side > kLargest)
                return;
            sides[i] = static_cast<int>(std::lround(side));
        }
        const int left = sides[0], top = sides[1], right = sides[2], bottom = sides[3];
        found_ = TFrameMetrics{left, top, right, bottom};
    }

    // The script has said all it will: it goes, and its answer counts.
    void Finish()
    {
        timeout_.stop();
        Unload();
        const auto found = found_;
        found_.reset();
        Answered(found);
    }

    void Unload()
    {
        if (plugin_.isEmpty())
            return;
        QDBusMessage unload =
            QDBusMessage::createMethodCall(QLatin1String(kKWinService), QLatin1String(kScriptingPath),
                                           QLatin1String(kScriptingInterface), QStringLiteral("unloadScript"));
        unload << plugin_;
        bus_.asyncCall(unload);
        plugin_.clear();
        script_.reset();
    }

    QDBusConnection bus_;
    Reports reports_;
    QTimer timeout_;
    QString kwin_;
    QString plugin_;
    std::unique_ptr<QTemporaryFile> script_;
    std::optional<TFrameMetrics> found_;
    int serial_ = 0;
};

int connectTo(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return -1;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
    return socket;
}

}  // namespace

std::unique_ptr<CompositorFrame> CompositorFrame::Attach(QWidget& window, ChangeHandler onChange)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    if (auto sway = AttachSway(window, onChange))
        return sway;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(QLatin1String(kKWinService)).value()) {
        auto kwin = std::make_unique<KWinFrame>(window, std::move(onChange), bus);
        if (kwin->Listen())
            return kwin;
    }
    return nullptr;
}

std::unique_ptr<CompositorFrame> CompositorFrame::AttachSway(QWidget& window, ChangeHandler onChange)
{
    const QString platform = QGuiApplication::platformName();
    if (!platform.startsWith(QLatin1String("wayland")) && platform != QLatin1String("xcb"))
        return nullptr;
    // The socket of the compositor that started this session; a client
    // asks it only of its own windows.
    const QByteArray sway = qgetenv("SWAYSOCK");
    if (sway.isEmpty())
        return nullptr;
    // An X11 client of sway's session may still be on another X server (a
    // nested one, say): sway frames only what its own window manager runs.
    if (platform == QLatin1String("xcb") && X11FrameExtents::WindowManagerName() != "wlroots wm")
        return nullptr;
    const int socket = connectTo(sway);
    if (socket < 0)
        return nullptr;
    return std::make_unique<SwayFrame>(window, std::move(onChange), socket);
}
