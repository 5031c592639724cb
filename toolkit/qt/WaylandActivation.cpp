/*
 * Asks a Wayland compositor to hand the keyboard to a window, and tells GNOME's compositor that a
 * dialog is modal, by speaking to the compositor directly on Qt's own wl_display through a private
 * event queue. PrivateQueue binds globals and runs round trips without touching Qt's queue.
 * markModalForGnome binds gtk_shell1 from an interface description written out here and sends
 * set_modal. KeyboardEvents::State keeps a seat and keyboard of its own, whose listeners record
 * the latest serial and focused surface. activateOnWayland reads that record, asks for an
 * xdg-activation token, waits a bounded number of round trips for it and activates the target with
 * it.
 */
#include "toolkit/qt/WaylandActivation.h"

#include <xdg-activation-v1-client-protocol.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <string>
#include <unistd.h>
#include <wayland-client.h>

namespace toolkit::qt {

namespace {

// How many round trips an answer may take.
constexpr int kRoundTrips = 4;

// A queue of this code's own on Qt's connection, with a registry on it: the
// round trips here neither take Qt's events nor dispatch them.
class PrivateQueue {
public:
    // Requests made through the wrapper create their objects on queue_, so the registry and every
    // global bound from it are dispatched only by this queue's round trips.
    explicit PrivateQueue(wl_display* display)
        : display_(display),
          queue_(wl_display_create_queue(display)),
          own_(static_cast<wl_display*>(wl_proxy_create_wrapper(display)))
    {
        // Must come before get_registry, or the registry would land on Qt's default queue.
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(own_), queue_);
        registry_ = wl_display_get_registry(own_);
    }

    // Proxies go before the queue they sit on; the flush sends their destroy requests, and those
    // queued by callers, before the queue is gone.
    ~PrivateQueue()
    {
        wl_registry_destroy(registry_);
        wl_proxy_wrapper_destroy(own_);
        wl_display_flush(display_);
        wl_event_queue_destroy(queue_);
    }

    PrivateQueue(const PrivateQueue&) = delete;
    PrivateQueue& operator=(const PrivateQueue&) = delete;

    // The first global of `interface` the compositor announces, bound at
    // its version or `highest`, whichever is lower; null when there is none.
    void* Bind(const wl_interface& interface, uint32_t highest)
    {
        // One round trip is enough: the compositor announces every global in answer to
        // get_registry before it answers the sync. If the compositor offers wl_seat at version 8
        // and `highest` is 5, the seat is bound at 5.
        Wanted wanted{&interface, highest, nullptr};
        wl_registry_add_listener(registry_, &kListener, &wanted);
        RoundTrip();
        return wanted.bound;
    }

    bool RoundTrip() { return wl_display_roundtrip_queue(display_, queue_) >= 0; }

private:
    struct Wanted {
        const wl_interface* interface;
        uint32_t highest;
        void* bound;
    };

    static void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
    {
        auto& wanted = *static_cast<Wanted*>(data);
        // Only the first matching global is bound; a second announcement of the same interface,
        // such as a second seat, is ignored.
        if (!wanted.bound && std::strcmp(interface, wanted.interface->name) == 0)
            wanted.bound = wl_registry_bind(registry, name, wanted.interface, std::min(version, wanted.highest));
    }

    static void withdrawn(void*, wl_registry*, uint32_t) {}

    static constexpr wl_registry_listener kListener{announced, withdrawn};

    wl_display* display_;
    wl_event_queue* queue_;
    wl_display* own_;
    wl_registry* registry_ = nullptr;
};

struct Token {
    std::string text;
    bool done = false;
};

// Marks the request answered even when no token text came, so that the wait loop stops and the
// empty text prevents an activation.
void tokenDone(void* data, xdg_activation_token_v1*, const char* token)
{
    auto& got = *static_cast<Token*>(data);
    got.text = token ? token : "";
    got.done = true;
}

constexpr xdg_activation_token_v1_listener kTokenListener{tokenDone};

// What the keyboard of this code's own heard last: the serial of the latest
// focus or key event, and the surface that has the keyboard.
struct KeyboardHeard {
    // `heard` tells a serial actually received apart from the initial zero.
    uint32_t serial = 0;
    bool heard = false;
    wl_surface* focus = nullptr;
};

void keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t)
{
    // Qt reads the keymap from its own keyboard.
    if (fd >= 0)
        ::close(fd);
}

void entered(void* data, wl_keyboard*, uint32_t serial, wl_surface* surface, wl_array*)
{
    auto& heard = *static_cast<KeyboardHeard*>(data);
    heard.serial = serial;
    heard.heard = true;
    heard.focus = surface;
}

// Leave clears only the focus: the old serial stays, but it is not used unless the focus again
// matches the source surface.
void left(void* data, wl_keyboard*, uint32_t, wl_surface*) { static_cast<KeyboardHeard*>(data)->focus = nullptr; }

void pressed(void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t, uint32_t)
{
    auto& heard = *static_cast<KeyboardHeard*>(data);
    heard.serial = serial;
    heard.heard = true;
}

void modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}

void repeat(void*, wl_keyboard*, int32_t, int32_t) {}

constexpr wl_keyboard_listener kKeyboardListener{keymap, entered, left, pressed, modifiers, repeat};

// Qt's Wayland objects; null off Wayland.
QPlatformNativeInterface* waylandNative()
{
    // Any platform whose name begins with "wayland" counts.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    return QGuiApplication::platformNativeInterface();
}

template <typename T>
T* resource(QPlatformNativeInterface& native, const char* name, QWindow* window = nullptr)
{
    // With a window, the resource is that window's (its wl_surface); without one, it is the whole
    // connection's (display, seat, serial).
    return static_cast<T*>(window ? native.nativeResourceForWindow(name, window)
                                  : native.nativeResourceForIntegration(name));
}

// GNOME's extension, version 1, as its compositor speaks it: the messages up
// to those used here, in their order, with their argument signatures.
extern const wl_interface kGtkSurface;

// Each types array lines up with its message's signature: get_gtk_surface ("no") creates a
// gtk_surface from a wl_surface argument.
const wl_interface* const kGetGtkSurfaceTypes[] = {&kGtkSurface, &wl_surface_interface};
const wl_interface* const kSystemBellTypes[] = {&kGtkSurface};
// Six entries cover the widest signature here, set_dbus_properties with six nullable strings.
const wl_interface* const kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Opcodes are positions in these arrays, so the order must match the protocol's; kGetGtkSurface is
// 0 and kSetModal is 1.
const wl_message kGtkShellRequests[] = {
    {"get_gtk_surface", "no", const_cast<const wl_interface**>(kGetGtkSurfaceTypes)},
    {"set_startup_id", "?s", const_cast<const wl_interface**>(kNoTypes)},
    {"system_bell", "?o", const_cast<const wl_interface**>(kSystemBellTypes)},
};
const wl_message kGtkShellEvents[] = {
    {"capabilities", "u", const_cast<const wl_interface**>(kNoTypes)},
};
const wl_interface kGtkShell = {"gtk_shell1", 1, 3, kGtkShellRequests, 1, kGtkShellEvents};

const wl_message kGtkSurfaceRequests[] = {
    {"set_dbus_properties", "?s?s?s?s?s?s", const_cast<const wl_interface**>(kNoTypes)},
    {"set_modal", "", const_cast<const wl_interface**>(kNoTypes)},
    {"unset_modal", "", const_cast<const wl_interface**>(kNoTypes)},
    {"present", "u", const_cast<const wl_interface**>(kNoTypes)},
};
const wl_message kGtkSurfaceEvents[] = {
    {"configure", "a", const_cast<const wl_interface**>(kNoTypes)},
    {"configure_edges", "2a", const_cast<const wl_interface**>(kNoTypes)},
};
const wl_interface kGtkSurface = {"gtk_surface1", 1, 4, kGtkSurfaceRequests, 2, kGtkSurfaceEvents};

constexpr uint32_t kGetGtkSurface = 0;
constexpr uint32_t kSetModal = 1;

}  // namespace

void markModalForGnome(QWindow& dialog)
{
    QPlatformNativeInterface* native = waylandNative();
    auto* display = native ? resource<wl_display>(*native, "wl_display") : nullptr;
    auto* surface = native ? resource<wl_surface>(*native, "surface", &dialog) : nullptr;
    if (!display || !surface)
        return;
    PrivateQueue queue(display);
    // Bound at version 1, so only version-1 messages are sent, whatever version the compositor
    // announces.
    auto* shell = static_cast<wl_proxy*>(queue.Bind(kGtkShell, 1));
    if (!shell)
        return;
    // The null stands for the new_id that marshalling fills in; the created proxy gets kGtkSurface
    // at version 1.
    wl_proxy* gtkSurface = wl_proxy_marshal_flags(shell, kGetGtkSurface, &kGtkSurface, 1, 0, nullptr, surface);
    if (gtkSurface) {
        wl_proxy_marshal_flags(gtkSurface, kSetModal, nullptr, 1, 0);
        // Version 1 has no request to destroy it: the compositor's goes with
        // the surface, and what it still sends is dropped here.
        wl_proxy_destroy(gtkSurface);
    }
    wl_proxy_destroy(shell);
}

struct KeyboardEvents::State {
    explicit State(wl_display* display) : queue(display) {}
    // A release request tells the compositor to drop its object as well; older versions have none,
    // so only the client proxy is destroyed.
    ~State()
    {
        if (keyboard) {
            if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(keyboard)) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
                wl_keyboard_release(keyboard);
            else
                wl_keyboard_destroy(keyboard);
        }
        if (seat) {
            if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(seat)) >= WL_SEAT_RELEASE_SINCE_VERSION)
                wl_seat_release(seat);
            else
                wl_seat_destroy(seat);
        }
    }

    // Declared first so that it is destroyed last, after the destructor body has released the
    // keyboard and seat bound on it.
    PrivateQueue queue;
    wl_seat* seat = nullptr;
    uint32_t capabilities = 0;
    wl_keyboard* keyboard = nullptr;
    KeyboardHeard heard;
};

namespace {

void seatCapabilities(void* data, wl_seat*, uint32_t capabilities)
{
    static_cast<KeyboardEvents::State*>(data)->capabilities = capabilities;
}

void seatName(void*, wl_seat*, const char*) {}

constexpr wl_seat_listener kSeatListener{seatCapabilities, seatName};

}  // namespace

KeyboardEvents::KeyboardEvents()
{
    QPlatformNativeInterface* native = waylandNative();
    auto* display = native ? resource<wl_display>(*native, "wl_display") : nullptr;
    if (!display)
        return;
    // The state is kept even without a seat or keyboard; activateOnWayland then round-trips it but
    // finds nothing heard.
    auto* state = new State(display);
    // A seat of this code's own, for its capabilities: a keyboard may be
    // asked only of a seat that has or had one.
    state->seat = static_cast<wl_seat*>(state->queue.Bind(wl_seat_interface, 5));
    if (state->seat) {
        wl_seat_add_listener(state->seat, &kSeatListener, state);
        // Waits for the capabilities event the seat sends on binding.
        state->queue.RoundTrip();
        if (state->capabilities & WL_SEAT_CAPABILITY_KEYBOARD) {
            state->keyboard = wl_seat_get_keyboard(state->seat);
            wl_keyboard_add_listener(state->keyboard, &kKeyboardListener, &state->heard);
            // A new keyboard receives its keymap, and an enter when one of the application's
            // surfaces already has the focus, so a serial can be known before any key is pressed.
            state->queue.RoundTrip();
        }
    }
    state_ = state;
}

KeyboardEvents::~KeyboardEvents() { delete state_; }

void activateOnWayland(QWindow& target, KeyboardEvents* keyboard)
{
    QPlatformNativeInterface* native = waylandNative();
    if (!native)
        return;
    auto* display = resource<wl_display>(*native, "wl_display");
    auto* surface = resource<wl_surface>(*native, "surface", &target);
    if (!display || !surface)
        return;
    // The token speaks for the window the last input went to.
    QWindow* source = QGuiApplication::focusWindow();
    // With the target itself focused, or nothing focused, the token speaks for the target's
    // transient parent, typically the blocked window.
    if (!source || source == &target)
        source = target.transientParent();
    auto* sourceSurface = source ? resource<wl_surface>(*native, "surface", source) : nullptr;
    auto* seat = resource<wl_seat>(*native, "wl_seat");
    // Qt hands its latest serial out as a pointer-sized value; only the low 32 bits form the
    // serial.
    auto serial = static_cast<uint32_t>(reinterpret_cast<quintptr>(native->nativeResourceForIntegration("serial")));
    // The keyboard's latest event, where the window the token speaks for
    // has the keyboard: the freshest proof there is.
    if (KeyboardEvents::State* heard = keyboard ? keyboard->state() : nullptr) {
        // Dispatches whatever the private keyboard heard since it was last read.
        heard->queue.RoundTrip();
        // If the keyboard's focus is the source window's surface, its latest enter or key serial
        // replaces Qt's; with the focus elsewhere or null, Qt's serial stays.
        if (heard->heard.heard && heard->heard.focus && heard->heard.focus == sourceSurface)
            serial = heard->heard.serial;
    }

    PrivateQueue queue(display);
    auto* activation = static_cast<xdg_activation_v1*>(queue.Bind(xdg_activation_v1_interface, 1));
    if (!activation)
        return;
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation);
    Token token;
    xdg_activation_token_v1_add_listener(request, &kTokenListener, &token);
    // A zero serial is treated as none, and nothing is sent.
    if (seat && serial)
        xdg_activation_token_v1_set_serial(request, serial, seat);
    if (sourceSurface)
        xdg_activation_token_v1_set_surface(request, sourceSurface);
    const QByteArray appId = QGuiApplication::desktopFileName().toUtf8();
    if (!appId.isEmpty())
        xdg_activation_token_v1_set_app_id(request, appId.constData());
    xdg_activation_token_v1_commit(request);
    // At most four round trips; an error on the connection ends the wait early.
    for (int i = 0; i < kRoundTrips && !token.done; ++i) {
        if (!queue.RoundTrip())
            break;
    }
    if (token.done && !token.text.empty())
        xdg_activation_v1_activate(activation, token.text.c_str(), surface);
    // Both are destroyed before `queue`, which was declared earlier and flushes these requests
    // when it goes.
    xdg_activation_token_v1_destroy(request);
    xdg_activation_v1_destroy(activation);
}

}  // namespace toolkit::qt
