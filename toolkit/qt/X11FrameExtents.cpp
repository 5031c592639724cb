#include "toolkit/qt/X11FrameExtents.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <xcb/xcb.h>

namespace {

struct ReplyDeleter {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, ReplyDeleter>;

Reply<xcb_get_property_reply_t> property(xcb_connection_t* xcb, xcb_window_t of, xcb_atom_t name, xcb_atom_t type,
                                         uint32_t longs)
{
    const auto cookie = xcb_get_property(xcb, 0, of, name, type, 0, longs);
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(xcb, cookie, nullptr));
}

xcb_atom_t internAtom(xcb_connection_t* xcb, const char* name)
{
    const auto reply = Reply<xcb_intern_atom_reply_t>(
        xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The window a property of type WINDOW names, or none.
xcb_window_t windowIn(const Reply<xcb_get_property_reply_t>& reply)
{
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

}  // namespace

struct X11FrameExtents::Connection {
    const QWidget* widget = nullptr;
    xcb_connection_t* xcb = nullptr;
    xcb_window_t window = 0;
    xcb_window_t root = 0;
    xcb_atom_t frameExtents = XCB_ATOM_NONE;
    xcb_atom_t requestFrameExtents = XCB_ATOM_NONE;
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t supportingWmCheck = XCB_ATOM_NONE;
    ChangeHandler onChange;
    // A window manager that publishes no frame extents is read from the
    // frame window it puts the window in, once it has shown the window.
    bool frameFromTree = false;
    std::optional<TFrameMetrics> treeFrame;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Connection()
    {
        notifier.reset();
        if (xcb)
            xcb_disconnect(xcb);
    }

    bool Broken() const { return xcb_connection_has_error(xcb) != 0; }

    Reply<xcb_get_property_reply_t> Property(xcb_window_t of, xcb_atom_t name, xcb_atom_t type, uint32_t longs)
    {
        return property(xcb, of, name, type, longs);
    }

    // A window manager that runs names a window of its own on the root, and
    // that window names itself; a stale name left by one that has gone does not.
    bool WindowManagerRunning()
    {
        const xcb_window_t check = windowIn(Property(root, supportingWmCheck, XCB_ATOM_WINDOW, 1));
        return check != XCB_WINDOW_NONE && windowIn(Property(check, supportingWmCheck, XCB_ATOM_WINDOW, 1)) == check;
    }

    // Window managers that know nothing of the freedesktop hints (twm) are
    // still there: they hold the root's substructure redirection, which the
    // root's attributes show among every client's event masks.
    bool AnyWindowManagerRunning()
    {
        const auto attributes = Reply<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, root), nullptr));
        return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    }

    bool Supports(xcb_atom_t hint)
    {
        const auto list = Property(root, supported, XCB_ATOM_ATOM, 4096);
        if (!list || list->format != 32)
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
        const int count = xcb_get_property_value_length(list.get()) / 4;
        return std::find(atoms, atoms + count, hint) != atoms + count;
    }

    // _NET_FRAME_EXTENTS holds left, right, top and bottom, in that order,
    // in the screen's pixels. Scaled to the window's logical pixels, each
    // pair is rounded as a whole, so that the outer size comes out as close
    // to the device pixels the frame takes as logical pixels can say.
    std::optional<TFrameMetrics> Frame()
    {
        const auto extents = Property(window, frameExtents, XCB_ATOM_CARDINAL, 4);
        if (!extents || extents->format != 32 || xcb_get_property_value_length(extents.get()) != 16)
            return std::nullopt;
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(extents.get()));
        // A frame is never thousands of pixels wide; a value like that is
        // garbage, not a frame to size the window by.
        constexpr uint32_t kLargest = 1024;
        if (v[0] > kLargest || v[1] > kLargest || v[2] > kLargest || v[3] > kLargest)
            return std::nullopt;
        const double ratio = widget->devicePixelRatioF() > 0 ? widget->devicePixelRatioF() : 1.0;
        auto logical = [ratio](uint32_t pixels) { return static_cast<int>(std::lround(pixels / ratio)); };
        const int left = logical(v[0]), top = logical(v[2]);
        return TFrameMetrics{left, top, logical(v[0] + v[1]) - left, logical(v[2] + v[3]) - top};
    }

    // The frame as the window tree shows it: the window manager's window
    // that holds this one, border included, around this window. Nullopt
    // until the window is shown.
    std::optional<TFrameMetrics> FrameFromTree()
    {
        const auto attributes = Reply<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return std::nullopt;
        xcb_window_t outermost = window;
        for (int depth = 0; depth < 64; ++depth) {
            const auto tree =
                Reply<xcb_query_tree_reply_t>(xcb_query_tree_reply(xcb, xcb_query_tree(xcb, outermost), nullptr));
            if (!tree)
                return std::nullopt;
            if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
                break;
            outermost = tree->parent;
        }
        const auto inner =
            Reply<xcb_get_geometry_reply_t>(xcb_get_geometry_reply(xcb, xcb_get_geometry(xcb, window), nullptr));
        const auto outer =
            Reply<xcb_get_geometry_reply_t>(xcb_get_geometry_reply(xcb, xcb_get_geometry(xcb, outermost), nullptr));
        const auto place = Reply<xcb_translate_coordinates_reply_t>(
            xcb_translate_coordinates_reply(xcb, xcb_translate_coordinates(xcb, window, root, 0, 0), nullptr));
        if (!inner || !outer || !place)
            return std::nullopt;
        // Geometry leaves out the border, which the frame's outer edge is.
        const int outerBorder = 2 * outer->border_width;
        const long left = place->dst_x - outer->x;
        const long top = place->dst_y - outer->y;
        const long right = outer->x + outer->width + outerBorder - (place->dst_x + inner->width);
        const long bottom = outer->y + outer->height + outerBorder - (place->dst_y + inner->height);
        constexpr long kLargest = 1024;
        for (long side : {left, top, right, bottom}) {
            if (side < 0 || side > kLargest)
                return std::nullopt;
        }
        const double ratio = widget->devicePixelRatioF() > 0 ? widget->devicePixelRatioF() : 1.0;
        auto logical = [ratio](long pixels) { return static_cast<int>(std::lround(pixels / ratio)); };
        const int l = logical(left), t = logical(top);
        return TFrameMetrics{l, t, logical(left + right) - l, logical(top + bottom) - t};
    }

    struct Seen {
        bool frameSet = false;     // the window's frame extents were set
        bool framedAgain = false;  // it was shown, or put in another frame
    };

    // Takes every event that has arrived.
    Seen TakeEvents(bool readSocket)
    {
        Seen seen;
        while (xcb_generic_event_t* event = readSocket ? xcb_poll_for_event(xcb) : xcb_poll_for_queued_event(xcb)) {
            switch (event->response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY: {
                const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (notice->window == window && notice->atom == frameExtents && notice->state == XCB_PROPERTY_NEW_VALUE)
                    seen.frameSet = true;
                break;
            }
            case XCB_MAP_NOTIFY:
                seen.framedAgain |= reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == window;
                break;
            case XCB_REPARENT_NOTIFY:
                seen.framedAgain |= reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == window;
                break;
            default: break;
            }
            std::free(event);
        }
        return seen;
    }

    // Events that arrive once the frame is known: each new frame is passed on.
    void Watch()
    {
        if (Broken()) {
            notifier->setEnabled(false);
            return;
        }
        const Seen seen = TakeEvents(true);
        if (frameFromTree) {
            // Only a new frame counts here: the tree says nothing of whether
            // the window manager means this one.
            const auto frame = seen.framedAgain ? FrameFromTree() : std::nullopt;
            if (frame && frame != treeFrame) {
                treeFrame = frame;
                if (onChange)
                    onChange(*frame);
            }
            // The replies read for it may have brought events along, which
            // the socket will not announce again.
            if (seen.framedAgain)
                QMetaObject::invokeMethod(
                    notifier.get(), [this] { Watch(); }, Qt::QueuedConnection);
            return;
        }
        if (!seen.frameSet)
            return;
        const auto frame = Frame();
        if (!frame)
            return;
        // Every setting counts, even of the same value: a window manager sets
        // the extents again when it frames the window, which tells that the
        // window is framed as it was told.
        if (onChange)
            onChange(*frame);
    }
};

X11FrameExtents::X11FrameExtents(std::unique_ptr<Connection> connection) : c_(std::move(connection)) {}

X11FrameExtents::~X11FrameExtents() = default;

std::unique_ptr<X11FrameExtents> X11FrameExtents::Attach(QWidget& widget, ChangeHandler onChange)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const WId window = widget.winId();
    if (window == 0)
        return nullptr;
    auto c = std::make_unique<Connection>();
    c->xcb = xcb_connect(nullptr, nullptr);
    if (c->Broken())
        return nullptr;
    c->widget = &widget;
    c->window = static_cast<xcb_window_t>(window);
    c->onChange = std::move(onChange);
    const xcb_setup_t* setup = xcb_get_setup(c->xcb);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return nullptr;
    // The window is Qt's, on Qt's screen; its root is the one to ask.
    const auto tree =
        Reply<xcb_query_tree_reply_t>(xcb_query_tree_reply(c->xcb, xcb_query_tree(c->xcb, c->window), nullptr));
    if (!tree)
        return nullptr;
    c->root = tree->root;

    const char* names[] = {"_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS", "_NET_SUPPORTED",
                           "_NET_SUPPORTING_WM_CHECK"};
    xcb_intern_atom_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
        cookies[i] = xcb_intern_atom(c->xcb, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    xcb_atom_t* atoms[] = {&c->frameExtents, &c->requestFrameExtents, &c->supported, &c->supportingWmCheck};
    for (int i = 0; i < 4; ++i) {
        const auto reply = Reply<xcb_intern_atom_reply_t>(xcb_intern_atom_reply(c->xcb, cookies[i], nullptr));
        if (!reply)
            return nullptr;
        *atoms[i] = reply->atom;
    }

    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c->xcb, c->window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c->xcb);

    Connection* raw = c.get();
    c->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c->xcb), QSocketNotifier::Read);
    QObject::connect(c->notifier.get(), &QSocketNotifier::activated, [raw] { raw->Watch(); });
    return std::unique_ptr<X11FrameExtents>(new X11FrameExtents(std::move(c)));
}

std::optional<TFrameMetrics> X11FrameExtents::Request(std::chrono::milliseconds timeout)
{
    Connection& c = *c_;
    // Replies read while asking below may bring events with them, which the
    // socket notifier would not hear of; look at them once the loop is back.
    QMetaObject::invokeMethod(
        c.notifier.get(), [&c] { c.Watch(); }, Qt::QueuedConnection);
    if (!c.WindowManagerRunning()) {
        if (!c.AnyWindowManagerRunning())
            return TFrameMetrics{};
        c.frameFromTree = true;
        return std::nullopt;
    }
    if (const auto frame = c.Frame())
        return frame;
    if (!c.Supports(c.frameExtents)) {
        c.frameFromTree = true;
        return std::nullopt;
    }
    if (!c.Supports(c.requestFrameExtents))
        return std::nullopt;

    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = c.window;
    request.type = c.requestFrameExtents;
    xcb_send_event(c.xcb, 0, c.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(c.xcb);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (c.TakeEvents(false).frameSet || c.TakeEvents(true).frameSet) {
            if (const auto frame = c.Frame())
                return frame;
        }
        if (c.Broken())
            return std::nullopt;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd socket{xcb_get_file_descriptor(c.xcb), POLLIN, 0};
        ::poll(&socket, 1, static_cast<int>(left.count()));
    }
}

std::string X11FrameExtents::WindowManagerName()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* xcb = x11 ? x11->connection() : nullptr;
    const xcb_screen_t* screen = xcb ? xcb_setup_roots_iterator(xcb_get_setup(xcb)).data : nullptr;
    if (!screen)
        return {};
    const xcb_window_t check =
        windowIn(property(xcb, screen->root, internAtom(xcb, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1));
    if (check == XCB_WINDOW_NONE)
        return {};
    const auto name = property(xcb, check, internAtom(xcb, "_NET_WM_NAME"), internAtom(xcb, "UTF8_STRING"), 64);
    if (!name || name->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
}
