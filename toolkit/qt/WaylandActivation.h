#pragma once

class QWindow;

namespace toolkit::qt {

// Asks the Wayland compositor to give `target` the keyboard, on the strength
// of the last input the application had: a compositor gives the focus to a
// new window, or takes it from the window that has it, only with such a
// token (xdg-activation). Qt 6.4 asks for its focus window instead of the
// window it is told to activate, so that a dialog shown over the window that
// has the keyboard never gets it. Does nothing off Wayland, or where the
// compositor offers no activation.
void activateOnWayland(QWindow& target);

}  // namespace toolkit::qt
