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

// Every round trip here is on a queue of this code's own, so that Qt's
// events are neither taken nor dispatched meanwhile.
constexpr int kRoundTrips = 4;

struct Globals {
    xdg_activation_v1* activation = nullptr;
};

void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto& globals = *static_cast<Globals*>(data);
    if (!globals.activation && std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
        globals.activation =
            static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

void withdrawn(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener{announced, withdrawn};

struct Token {
    std::string text;
    bool done = false;
};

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
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    return QGuiApplication::platformNativeInterface();
}

template <typename T>
T* resource(QPlatformNativeInterface& native, const char* name, QWindow* window = nullptr)
{
    return static_cast<T*>(window ? native.nativeResourceForWindow(name, window)
                                  : native.nativeResourceForIntegration(name));
}

}  // namespace

namespace {

// GNOME's extension, version 1, as its compositor speaks it: the messages up
// to those used here, in their order, with their argument signatures.
extern const wl_interface kGtkSurface;

const wl_interface* const kGetGtkSurfaceTypes[] = {&kGtkSurface, &wl_surface_interface};
const wl_interface* const kSystemBellTypes[] = {&kGtkSurface};
const wl_interface* const kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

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

void gtkShellAnnounced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto& shell = *static_cast<wl_proxy**>(data);
    if (!shell && std::strcmp(interface, kGtkShell.name) == 0)
        shell = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kGtkShell, 1));
}

constexpr wl_registry_listener kGtkShellRegistryListener{gtkShellAnnounced, withdrawn};

}  // namespace

void markModalForGnome(QWindow& dialog)
{
    QPlatformNativeInterface* native = waylandNative();
    auto* display = native ? resource<wl_display>(*native, "wl_display") : nullptr;
    auto* surface = native ? resource<wl_surface>(*native, "surface", &dialog) : nullptr;
    if (!display || !surface)
        return;
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* own = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(own), queue);
    wl_registry* registry = wl_display_get_registry(own);
    wl_proxy* shell = nullptr;
    wl_registry_add_listener(registry, &kGtkShellRegistryListener, &shell);
    wl_display_roundtrip_queue(display, queue);
    if (shell) {
        wl_proxy* gtkSurface = wl_proxy_marshal_flags(shell, kGetGtkSurface, &kGtkSurface, 1, 0, nullptr, surface);
        if (gtkSurface) {
            wl_proxy_marshal_flags(gtkSurface, kSetModal, nullptr, 1, 0);
            // Version 1 has no request to destroy it: the compositor's goes
            // with the surface, and what it still sends is dropped here.
            wl_proxy_destroy(gtkSurface);
        }
        wl_proxy_destroy(shell);
    }
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(own);
    wl_display_flush(display);
    wl_event_queue_destroy(queue);
}

struct KeyboardEvents::State {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_display* own = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    uint32_t capabilities = 0;
    wl_keyboard* keyboard = nullptr;
    KeyboardHeard heard;

    // Everything that has arrived for this code's seat and keyboard.
    void Hear() { wl_display_roundtrip_queue(display, queue); }
};

namespace {

void seatAnnounced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto& state = *static_cast<KeyboardEvents::State*>(data);
    // A seat of this code's own, for its capabilities: a keyboard may be
    // asked only of a seat that has or had one.
    if (!state.seat && std::strcmp(interface, wl_seat_interface.name) == 0)
        state.seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min<uint32_t>(version, 5)));
}

void seatCapabilities(void* data, wl_seat*, uint32_t capabilities)
{
    static_cast<KeyboardEvents::State*>(data)->capabilities = capabilities;
}

void seatName(void*, wl_seat*, const char*) {}

constexpr wl_registry_listener kSeatRegistryListener{seatAnnounced, withdrawn};
constexpr wl_seat_listener kSeatListener{seatCapabilities, seatName};

}  // namespace

KeyboardEvents::KeyboardEvents()
{
    QPlatformNativeInterface* native = waylandNative();
    auto* display = native ? resource<wl_display>(*native, "wl_display") : nullptr;
    if (!display)
        return;
    auto* state = new State;
    state->display = display;
    state->queue = wl_display_create_queue(display);
    state->own = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(state->own), state->queue);
    state->registry = wl_display_get_registry(state->own);
    wl_registry_add_listener(state->registry, &kSeatRegistryListener, state);
    state->Hear();
    if (state->seat) {
        wl_seat_add_listener(state->seat, &kSeatListener, state);
        state->Hear();
        if (state->capabilities & WL_SEAT_CAPABILITY_KEYBOARD) {
            state->keyboard = wl_seat_get_keyboard(state->seat);
            wl_keyboard_add_listener(state->keyboard, &kKeyboardListener, &state->heard);
            state->Hear();
        }
    }
    state_ = state;
}

KeyboardEvents::~KeyboardEvents()
{
    if (!state_)
        return;
    if (state_->keyboard) {
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(state_->keyboard)) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
            wl_keyboard_release(state_->keyboard);
        else
            wl_keyboard_destroy(state_->keyboard);
    }
    if (state_->seat) {
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(state_->seat)) >= WL_SEAT_RELEASE_SINCE_VERSION)
            wl_seat_release(state_->seat);
        else
            wl_seat_destroy(state_->seat);
    }
    wl_registry_destroy(state_->registry);
    wl_proxy_wrapper_destroy(state_->own);
    wl_display_flush(state_->display);
    wl_event_queue_destroy(state_->queue);
    delete state_;
}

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
    if (!source || source == &target)
        source = target.transientParent();
    auto* sourceSurface = source ? resource<wl_surface>(*native, "surface", source) : nullptr;
    auto* seat = resource<wl_seat>(*native, "wl_seat");
    auto serial = static_cast<uint32_t>(reinterpret_cast<quintptr>(native->nativeResourceForIntegration("serial")));
    // The keyboard's latest event, where the window the token speaks for
    // has the keyboard: the freshest proof there is.
    if (KeyboardEvents::State* heard = keyboard ? keyboard->state() : nullptr) {
        heard->Hear();
        if (heard->heard.heard && heard->heard.focus && heard->heard.focus == sourceSurface)
            serial = heard->heard.serial;
    }

    wl_event_queue* queue = wl_display_create_queue(display);
    auto* own = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(own), queue);
    wl_registry* registry = wl_display_get_registry(own);
    Globals globals;
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip_queue(display, queue);
    if (globals.activation) {
        xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(globals.activation);
        Token token;
        xdg_activation_token_v1_add_listener(request, &kTokenListener, &token);
        if (seat && serial)
            xdg_activation_token_v1_set_serial(request, serial, seat);
        if (sourceSurface)
            xdg_activation_token_v1_set_surface(request, sourceSurface);
        const QByteArray appId = QGuiApplication::desktopFileName().toUtf8();
        if (!appId.isEmpty())
            xdg_activation_token_v1_set_app_id(request, appId.constData());
        xdg_activation_token_v1_commit(request);
        for (int i = 0; i < kRoundTrips && !token.done; ++i) {
            if (wl_display_roundtrip_queue(display, queue) < 0)
                break;
        }
        if (token.done && !token.text.empty())
            xdg_activation_v1_activate(globals.activation, token.text.c_str(), surface);
        xdg_activation_token_v1_destroy(request);
        xdg_activation_v1_destroy(globals.activation);
    }
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(own);
    wl_display_flush(display);
    wl_event_queue_destroy(queue);
}

}  // namespace toolkit::qt
