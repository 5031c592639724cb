#include "toolkit/qt/CompositorFrame.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cerrno>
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
    if (node.value(QLatin1String("pid")).toInteger(-1) == pid &&
        node.value(QLatin1String("name")).toString() == title)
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

class SwayFrame final : public QObject, public CompositorFrame {
public:
    SwayFrame(QWidget& window, ChangeHandler onChange, int socket)
        : window_(window), onChange_(std::move(onChange)), socket_(socket),
          notifier_(socket, QSocketNotifier::Read)
    {
        QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
        retry_.setSingleShot(true);
        retry_.setInterval(kRetryMs);
        QObject::connect(&retry_, &QTimer::timeout, this, [this] { Ask(); });
        window_.installEventFilter(this);
    }

    ~SwayFrame() override
    {
        window_.removeEventFilter(this);
        notifier_.setEnabled(false);
        ::close(socket_);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_) {
            switch (event->type()) {
            case QEvent::Show:
                retries_ = kRetries;
                [[fallthrough]];
            case QEvent::Resize:
            case QEvent::WindowStateChange: Ask(); break;
            default: break;
            }
        }
        return false;
    }

private:
    void Ask()
    {
        if (broken_)
            return;
        if (waiting_) {
            again_ = true;
            return;
        }
        char header[kHeaderSize];
        std::memcpy(header, kMagic, sizeof kMagic);
        const std::uint32_t length = 0, type = kGetTree;
        std::memcpy(header + sizeof kMagic, &length, 4);
        std::memcpy(header + sizeof kMagic + 4, &type, 4);
        if (::send(socket_, header, sizeof header, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof header)) {
            Break();
            return;
        }
        waiting_ = true;
        again_ = false;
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
                Break();
                return;
            }
            break;
        }
        while (reply_.size() >= static_cast<int>(kHeaderSize)) {
            if (std::memcmp(reply_.constData(), kMagic, sizeof kMagic) != 0) {
                Break();
                return;
            }
            std::uint32_t length = 0, type = 0;
            std::memcpy(&length, reply_.constData() + sizeof kMagic, 4);
            std::memcpy(&type, reply_.constData() + sizeof kMagic + 4, 4);
            if (length > kLargestReply) {
                Break();
                return;
            }
            if (reply_.size() < static_cast<qsizetype>(kHeaderSize + length))
                return;
            const QByteArray payload = reply_.mid(kHeaderSize, length);
            reply_.remove(0, static_cast<qsizetype>(kHeaderSize + length));
            if (type == kGetTree) {
                waiting_ = false;
                Answered(payload);
            }
        }
    }

    void Answered(const QByteArray& payload)
    {
        const QJsonDocument tree = QJsonDocument::fromJson(payload);
        const QJsonObject root = tree.object();
        const auto node = findNode(root, QCoreApplication::applicationPid(), window_.windowTitle());
        const auto frame = node ? frameOfNode(*node) : std::nullopt;
        if (!frame) {
            // Not in the tree yet, or not shown whole: look again shortly,
            // for a while after the window is shown.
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
        notifier_.setEnabled(false);
        retry_.stop();
    }

    QWidget& window_;
    ChangeHandler onChange_;
    int socket_;
    QSocketNotifier notifier_;
    QTimer retry_;
    QByteArray reply_;
    std::optional<TFrameMetrics> last_;
    int retries_ = 0;
    bool waiting_ = false;
    bool again_ = false;
    bool broken_ = false;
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
    // The socket of the compositor that started this session; a client
    // asks it only of its own windows.
    const QByteArray sway = qgetenv("SWAYSOCK");
    if (!sway.isEmpty()) {
        const int socket = connectTo(sway);
        if (socket >= 0)
            return std::make_unique<SwayFrame>(window, std::move(onChange), socket);
    }
    return nullptr;
}
