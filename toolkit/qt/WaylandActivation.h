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
//
// A compositor takes a serial of the latest input as the proof; Qt hands
// out only its pointer's, which GNOME's Mutter no longer takes once the
// pointer has left the window (after a drag, say). While a KeyboardEvents
// lives it holds a keyboard of its own on Qt's connection, to hear the
// serial of each keyboard focus and key event, and those are offered too.
class KeyboardEvents {
public:
    KeyboardEvents();
    ~KeyboardEvents();
    KeyboardEvents(const KeyboardEvents&) = delete;
    KeyboardEvents& operator=(const KeyboardEvents&) = delete;

    struct State;
    State* state() const { return state_; }

private:
    State* state_ = nullptr;
};

void activateOnWayland(QWindow& target, KeyboardEvents* keyboard = nullptr);

// Tells GNOME's compositor, before `dialog` is first shown, that it is a
// modal dialog of its transient parent, so that Mutter places it over that
// window rather than where it places a new window. Nothing in the Wayland
// protocols Qt 6.4 speaks says so; GNOME's own extension (gtk_shell1) does.
// Does nothing where the compositor does not offer it.
void markModalForGnome(QWindow& dialog);

}  // namespace toolkit::qt
