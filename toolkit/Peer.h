#pragma once

// The platform layer beneath the toolkit. A control keeps everything it is
// (its bounds, font, colour, caption, panels, columns, cells) and hands it to
// its peer, the platform's window that shows it; the peer reads the rest
// from the control when it is told the content changed, and tells the
// control what the user did. One backend implements these on Qt Widgets,
// another on Win32; nothing above this header sees either.

#include "toolkit/TScreen.h"
#include "toolkit/Types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TButton;
class TControl;
class TDBGrid;
class TEdit;
class TFont;
class TForm;
class TLabel;
class TMemo;
class TPanel;
class TRadioButton;
class TShape;
class TStatusBar;
class TStringGrid;

namespace toolkit {

// A rectangle in pixels: where it starts and how large it is.
struct Rect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const Rect&) const = default;
};

class ControlPeer {
public:
    virtual ~ControlPeer() = default;

    // Puts the window inside the client area of `parent`'s window, or takes
    // it out of any (null).
    virtual void SetParent(ControlPeer* parent) = 0;
    // Where the window goes, in its parent's scrolled client area: the
    // origin is the client area's when the parent is not scrolled.
    virtual void SetBounds(const Rect& bounds) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetFont(const TFont& font) = 0;
    virtual void SetColor(TColor color) = 0;
    // The control's name, for assistive technology where nothing the
    // control shows names it (an edit box, a grid, a figure).
    virtual void SetName(const std::string& name) = 0;
    // What the control shows besides the above (its caption, lines, panels,
    // columns or cells) changed: the peer shows it again from the control.
    virtual void ContentChanged() = 0;
    // Between these the toolkit changes many controls at once (a size
    // change's pass): a peer may hold work it would otherwise redo at each
    // change, and has done it by EndUpdate, before the window repaints.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}

    // Whether the user can move the focus to it, giving it the focus, and
    // whether it (or a window inside it) has it.
    virtual bool TakesFocus() const = 0;
    virtual void SetFocus() = 0;
    virtual bool HasFocus() const = 0;
};

enum class WindowState { Normal, Minimized, Maximized, FullScreen };

// A top-level window. The peer reports to its form through the form's
// window notifications (TForm::WindowResized, WindowShown, FrameChanged,
// WindowScrolled). Sizes here are of the client area; the form adds the
// frame.
class FormPeer : public ControlPeer {
public:
    virtual void SetCaption(const std::string& caption) = 0;
    // Places the client area at `client` on the screen, or sizes it only.
    virtual void SetClientBounds(const Rect& client) = 0;
    virtual void ResizeClient(int width, int height) = 0;
    // The client area as the windowing system has it now, on the screen.
    virtual Rect ClientBounds() const = 0;
    virtual bool Shown() const = 0;
    virtual WindowState State() const = 0;

    // The frame the window will have, asked of the windowing system before
    // the window is first shown; nullopt when it cannot say yet (it then
    // tells the form later through FrameChanged).
    virtual std::optional<TFrameMetrics> LearnFrame() = 0;
    // The frame of a shown window, where the windowing system only says so
    // by placing it; nullopt where the frame comes through FrameChanged.
    virtual std::optional<TFrameMetrics> ShownFrame() const = 0;
    // The free area of the screen that holds most of `outer`.
    virtual std::optional<Rect> AvailableArea(const Rect& outer) const = 0;

    // The form's scrolling: how wide a scroll bar is, which bars show and
    // how large the scrolled area is, and how far it is scrolled.
    virtual int ScrollBarExtent() const = 0;
    virtual void SetScrollRange(bool horizontal, bool vertical, int width, int height) = 0;
    virtual void ScrollPosition(int& x, int& y) const = 0;

    // The order the focus moves in with the tab key.
    virtual void SetTabOrder(const std::vector<ControlPeer*>& chain) = 0;

    virtual void Show() = 0;
    virtual void Close() = 0;
    // Runs `work` from the event loop, once the running handler has returned.
    virtual void Later(std::function<void()> work) = 0;
};

// The application's side of the platform: the windowing system, the event
// loop and the error box.
class Platform {
public:
    virtual ~Platform() = default;

    // False, with the reason and what to do, when there is plainly no
    // display to show a window on.
    virtual bool DisplayAvailable(std::string& problem) const = 0;
    // Brings up the windowing system; ends the process with a message when
    // it cannot be reached.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void SetDesktopEntry(const std::string& id) = 0;
    virtual void SetIcon(const unsigned char* image, std::size_t size) = 0;
    // Runs the event loop until the last window is closed.
    virtual void Run() = 0;
    // Handles the events that are waiting, and returns.
    virtual void ProcessEvents() = 0;
    // Shows the error box over the main form (or the active window): at
    // once, waiting for the user to close it, or, where the platform cannot
    // take input there, as soon as the running handler has returned.
    virtual void ShowError(const std::string& title, const std::string& message, TForm* owner) = 0;
    // The screen as the windowing system measures it.
    virtual TScreen& RealScreen() = 0;
};

// The platform this build shows its controls on, and the peers of each kind
// of control on it; the backend defines them.
Platform& platform();
std::unique_ptr<FormPeer> createPeer(TForm& form);
std::unique_ptr<ControlPeer> createPeer(TLabel& label);
std::unique_ptr<ControlPeer> createPeer(TShape& shape);
std::unique_ptr<ControlPeer> createPeer(TButton& button);
std::unique_ptr<ControlPeer> createPeer(TMemo& memo);
std::unique_ptr<ControlPeer> createPeer(TEdit& edit);
std::unique_ptr<ControlPeer> createPeer(TRadioButton& radio);
std::unique_ptr<ControlPeer> createPeer(TPanel& panel);
std::unique_ptr<ControlPeer> createPeer(TStatusBar& bar);
std::unique_ptr<ControlPeer> createPeer(TDBGrid& grid);
std::unique_ptr<ControlPeer> createPeer(TStringGrid& grid);

}  // namespace toolkit
