#pragma once

#include "toolkit/TScreen.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

// What an X11 window manager says about the frame it puts around one
// top-level window, through the freedesktop window-manager hints.
//
// The frame has to be known before the window is mapped, because the outer
// size is what the program sizes, records and scales by; so the window
// manager is asked for it with _NET_REQUEST_FRAME_EXTENTS while the window
// is still unmapped, and answers in _NET_FRAME_EXTENTS. It keeps that
// property up to date afterwards (a theme change, a maximised window that
// loses its borders, another window manager), and every change is passed on.
// A window manager that publishes no extents (twm) is read from the window
// tree instead: the frame window it puts the window in, once it shows it.
//
// It talks to the X server on a connection of its own, so that waiting for
// the answer neither runs Qt's event loop nor takes events Qt is waiting for.
class X11FrameExtents {
public:
    using ChangeHandler = std::function<void(const TFrameMetrics&)>;

    // Null when the application does not run on X11 or the server cannot be
    // reached. `window` is the unmapped top-level; its native window is made
    // here if it has none yet. Frames are reported in its logical pixels.
    static std::unique_ptr<X11FrameExtents> Attach(QWidget& window, ChangeHandler onChange);

    // The name the running window manager gives its check window (sway's,
    // for one, is "wlroots wm"), asked on Qt's own connection; empty when
    // the application does not run on X11 or no such window manager runs.
    static std::string WindowManagerName();
    ~X11FrameExtents();

    X11FrameExtents(const X11FrameExtents&) = delete;
    X11FrameExtents& operator=(const X11FrameExtents&) = delete;

    // The frame the window will have: none when no window manager runs; the
    // window manager's answer when it gives one within `timeout`; nullopt
    // when it does not (it may not support the request, be slow, or publish
    // no extents at all), in which case the frame arrives later, once the
    // window is shown, through the change handler.
    std::optional<TFrameMetrics> Request(std::chrono::milliseconds timeout);

private:
    struct Connection;
    explicit X11FrameExtents(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> c_;
};
