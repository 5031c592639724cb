#pragma once

#include "toolkit/TScreen.h"

#include <functional>
#include <memory>

class QWidget;

// The frame a Wayland compositor draws around one top-level window itself
// (server-side decorations: sway, KDE's KWin). The protocol tells a client
// nothing of that frame, so it is asked of the compositor by the means it
// offers its own session's clients, once the window is on the screen, and
// asked again whenever the window changes size or state (a maximised or
// fullscreen window loses its borders). Each frame learnt that differs from
// the last is passed on.
class CompositorFrame {
public:
    using ChangeHandler = std::function<void(const TFrameMetrics&)>;

    // Null when the application does not run on Wayland or its compositor
    // offers no way to ask. `window` is the top-level, in logical pixels,
    // as the frame is reported.
    static std::unique_ptr<CompositorFrame> Attach(QWidget& window, ChangeHandler onChange);
    // sway's, asked on Wayland and on its Xwayland alike; null elsewhere.
    static std::unique_ptr<CompositorFrame> AttachSway(QWidget& window, ChangeHandler onChange);
    virtual ~CompositorFrame() = default;

protected:
    CompositorFrame() = default;
};
