#pragma once

// What every control's peer on Win32 shares: one window that shows the
// control. Only the Win32 backend's sources include this header.

#include "toolkit/Peer.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
// The toolkit has the class library's MulDiv (Types.h), which the platform's
// header declares too; the platform's goes by another name here.
#define MulDiv PlatformMulDiv
#include <windows.h>
#undef MulDiv

#include <string>

class TControl;

namespace toolkit::win32 {

std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);
// A system colour (0x800000nn) as the system has it now, or the colour itself.
COLORREF colorRef(TColor color);
// The platform's font for a toolkit font: its height in pixels as given
// (negative: the character height) and its face name as it stands.
HFONT createFont(const TFont& font);

// The window class of the windows that hold controls: the form's scrolled
// area and the hidden window controls wait in before they have a parent.
// It passes its children's notifications back to their peers.
extern const wchar_t* const kHostClass;
// The window class of the controls the toolkit draws itself.
extern const wchar_t* const kPaintedClass;

// A peer on Win32: the window that shows its control, and the window that
// the windows of the control's children go in.
class Win32Windows {
public:
    virtual ~Win32Windows() = default;
    virtual HWND Handle() const = 0;
    virtual HWND ChildHost() const = 0;
};

class Win32Peer : public ControlPeer, public Win32Windows {
public:
    // Makes the control's window, hidden, in the waiting window.
    Win32Peer(const wchar_t* windowClass, DWORD style, DWORD exStyle = 0);
    ~Win32Peer() override;
    Win32Peer(const Win32Peer&) = delete;
    Win32Peer& operator=(const Win32Peer&) = delete;

    HWND Handle() const override { return hwnd_; }
    HWND ChildHost() const override { return hwnd_; }

    void SetParent(ControlPeer* parent) override;
    void SetBounds(const Rect& bounds) override;
    void SetVisible(bool visible) override;
    void SetFont(const TFont& font) override;
    void SetColor(TColor color) override;
    // The platform's controls are named by their own text or their label.
    void SetName(const std::string&) override {}
    void ContentChanged() override {}
    bool TakesFocus() const override;
    void SetFocus() override;
    bool HasFocus() const override;

    // A notification the control's window sent its parent (WM_COMMAND).
    virtual void Command(WORD) {}
    // The colours of a system control's text and background (WM_CTLCOLOR*).
    HBRUSH Colors(HDC dc);
    // Draws a control the toolkit paints itself.
    virtual void Paint(HDC, const RECT&) {}
    // A message to a control the toolkit paints, before the platform's own
    // handling; true when it was handled, with its result.
    virtual bool Receive(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
    // What assistive technology is told such a control is (a ROLE_SYSTEM_
    // value), or 0 for the platform's own description.
    virtual long AccessibleRole() const { return 0; }

    HFONT Font() const { return font_; }
    COLORREF TextColor() const { return textColor_; }
    COLORREF BackColor() const { return colorRef(color_); }

    // The peer whose window this is, or null.
    static Win32Peer* Of(HWND window);

private:
    HWND hwnd_ = nullptr;
    HFONT font_ = nullptr;
    HBRUSH brush_ = nullptr;
    TColor color_ = clBtnFace;
    COLORREF textColor_ = 0;
};

// Registers the toolkit's window classes, once.
void registerWindowClasses();
extern const wchar_t* const kFormClass;
WNDPROC formProcedure();
// The brush of the form whose window is `root`, or null when it is none.
HBRUSH formBackground(HWND root);
// The window controls wait in before they are given a parent.
HWND waitingWindow();
// A window the toolkit paints is named for assistive technology by its
// window text, which nothing shows.
void nameByWindowText(HWND window, const std::string& name);
// The answer to WM_GETOBJECT for such a window: the platform's description
// of it, with `role` for its role.
LRESULT describeWithRole(HWND window, WPARAM flags, LPARAM object, long role);
// The control that asked for the focus before its window was shown, which
// gets it when the window shows; taking it clears it.
HWND takeLaterFocus();

}  // namespace toolkit::win32
