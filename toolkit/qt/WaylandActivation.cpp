#include "toolkit/qt/WaylandActivation.h"

#include <xdg-activation-v1-client-protocol.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <string>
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

template <typename T>
T* resource(QPlatformNativeInterface& native, const char* name, QWindow* window = nullptr)
{
    return static_cast<T*>(window ? native.nativeResourceForWindow(name, window)
                                  : native.nativeResourceForIntegration(name));
}

}  // namespace

void activateOnWayland(QWindow& target)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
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
    const auto serial =
        static_cast<uint32_t>(reinterpret_cast<quintptr>(native->nativeResourceForIntegration("serial")));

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
