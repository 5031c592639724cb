#include "toolkit/win32/Win32Peer.h"

#include "toolkit/TForm.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace toolkit::win32 {

namespace {

constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = 0;
constexpr UINT kRunLater = WM_APP + 1;
// How far a click on a scroll bar's arrow scrolls.
constexpr int kScrollLine = 16;

// The window is the client area's frame. Inside it, a viewport the size of
// the client area less the scroll bars holds the canvas the controls sit
// on, and scrolling moves the canvas.
class FormPeerWin32 final : public FormPeer, public Win32Windows {
public:
    explicit FormPeerWin32(TForm& form) : form_(form)
    {
        registerWindowClasses();
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        window_ = CreateWindowExW(kFormExStyle, kFormClass, L"", kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        constexpr DWORD kHostStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
        viewport_ = CreateWindowExW(WS_EX_CONTROLPARENT, kHostClass, L"", kHostStyle, 0, 0, 0, 0, window_, nullptr,
                                    instance, nullptr);
        canvas_ = CreateWindowExW(WS_EX_CONTROLPARENT, kHostClass, L"", kHostStyle, 0, 0, 0, 0, viewport_, nullptr,
                                  instance, nullptr);
        horizontal_ =
            CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | SBS_HORZ, 0, 0, 0, 0, window_, nullptr, instance, nullptr);
        vertical_ =
            CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | SBS_VERT, 0, 0, 0, 0, window_, nullptr, instance, nullptr);
        brush_ = CreateSolidBrush(colorRef(clBtnFace));
        ready_ = true;
    }
    ~FormPeerWin32() override
    {
        ready_ = false;
        if (IsWindow(window_)) {
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
        }
        DeleteObject(brush_);
    }
    FormPeerWin32(const FormPeerWin32&) = delete;
    FormPeerWin32& operator=(const FormPeerWin32&) = delete;

    HWND Handle() const override { return window_; }
    HWND ChildHost() const override { return canvas_; }
    HBRUSH Background() const { return brush_; }

    void SetParent(ControlPeer*) override {}
    void SetBounds(const Rect& bounds) override { SetClientBounds(bounds); }
    void SetVisible(bool) override {}
    void SetFont(const TFont&) override {}
    // The window is named by its caption.
    void SetName(const std::string&) override {}
    void SetColor(TColor color) override
    {
        DeleteObject(brush_);
        brush_ = CreateSolidBrush(colorRef(color));
        RedrawWindow(window_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
    void ContentChanged() override {}
    bool TakesFocus() const override { return false; }
    void SetFocus() override {}
    bool HasFocus() const override { return GetForegroundWindow() == window_; }

    void SetCaption(const std::string& caption) override { SetWindowTextW(window_, widen(caption).c_str()); }
    void SetClientBounds(const Rect& client) override
    {
        RECT outer{client.Left, client.Top, client.Left + client.Width, client.Top + client.Height};
        AdjustWindowRectEx(&outer, kFormStyle, FALSE, kFormExStyle);
        Place(outer, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void ResizeClient(int width, int height) override
    {
        RECT outer{0, 0, width, height};
        AdjustWindowRectEx(&outer, kFormStyle, FALSE, kFormExStyle);
        Place(outer, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
    // A minimised window has no client area to speak of; it keeps the one
    // it had, as the user's size is what it returns to.
    Rect ClientBounds() const override
    {
        if (IsIconic(window_))
            return client_;
        RECT area{};
        GetClientRect(window_, &area);
        POINT origin{0, 0};
        ClientToScreen(window_, &origin);
        client_ = {origin.x, origin.y, area.right, area.bottom};
        return client_;
    }
    bool Shown() const override { return IsWindowVisible(window_) != FALSE; }
    WindowState State() const override
    {
        if (IsIconic(window_))
            return WindowState::Minimized;
        if (IsZoomed(window_))
            return WindowState::Maximized;
        return WindowState::Normal;
    }

    // The platform knows a sizeable window's frame before it shows it.
    std::optional<TFrameMetrics> LearnFrame() override
    {
        RECT outer{0, 0, 0, 0};
        AdjustWindowRectEx(&outer, kFormStyle, FALSE, kFormExStyle);
        return TFrameMetrics{-outer.left, -outer.top, outer.right, outer.bottom};
    }
    std::optional<TFrameMetrics> ShownFrame() const override
    {
        if (!Shown() || State() != WindowState::Normal)
            return std::nullopt;
        RECT outer{};
        GetWindowRect(window_, &outer);
        const Rect client = ClientBounds();
        return TFrameMetrics{client.Left - outer.left, client.Top - outer.top,
                             outer.right - (client.Left + client.Width), outer.bottom - (client.Top + client.Height)};
    }
    std::optional<Rect> AvailableArea(const Rect& outer) const override
    {
        const RECT designed{outer.Left, outer.Top, outer.Left + outer.Width, outer.Top + outer.Height};
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (!GetMonitorInfoW(MonitorFromRect(&designed, MONITOR_DEFAULTTONEAREST), &monitor))
            return std::nullopt;
        const RECT& work = monitor.rcWork;
        return Rect{work.left, work.top, work.right - work.left, work.bottom - work.top};
    }

    int ScrollBarExtent() const override { return GetSystemMetrics(SM_CXVSCROLL); }
    void SetScrollRange(bool horizontal, bool vertical, int width, int height) override
    {
        RECT client{};
        GetClientRect(window_, &client);
        const int bar = ScrollBarExtent();
        const int viewWidth = std::max<int>(client.right - (vertical ? bar : 0), 0);
        const int viewHeight = std::max<int>(client.bottom - (horizontal ? bar : 0), 0);
        SetWindowPos(viewport_, nullptr, 0, 0, viewWidth, viewHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        PlaceBar(horizontal_, horizontal, {0, viewHeight, viewWidth, bar});
        PlaceBar(vertical_, vertical, {viewWidth, 0, bar, viewHeight});
        x_ = range(horizontal_, horizontal ? width : 0, viewWidth, x_);
        y_ = range(vertical_, vertical ? height : 0, viewHeight, y_);
        width_ = width;
        height_ = height;
        MoveCanvas();
    }
    void ScrollPosition(int& x, int& y) const override
    {
        x = x_;
        y = y_;
    }

    // The focus moves in the order of the windows among their siblings.
    void SetTabOrder(const std::vector<ControlPeer*>& chain) override
    {
        HWND after = HWND_TOP;
        for (ControlPeer* peer : chain) {
            const HWND control = dynamic_cast<Win32Windows&>(*peer).Handle();
            SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            after = control;
        }
    }

    void Show() override
    {
        // The first showing is the one the process was started with: a
        // shortcut or a launcher may ask for it maximised or minimised.
        ShowWindow(window_, shownBefore_ ? SW_SHOW : StartedWith());
        shownBefore_ = true;
        UpdateWindow(window_);
        if (const HWND focus = takeLaterFocus())
            ::SetFocus(focus);
    }
    void Close() override { SendMessageW(window_, WM_CLOSE, 0, 0); }
    void Later(std::function<void()> work) override
    {
        later_.push_back(std::move(work));
        PostMessageW(window_, kRunLater, 0, 0);
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<FormPeerWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!self || !self->ready_)
            return DefWindowProcW(window, message, wParam, lParam);
        return self->OnMessage(message, wParam, lParam);
    }

private:
    static int StartedWith()
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        GetStartupInfoW(&startup);
        return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
    }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_SIZE:
            // Minimising keeps the user's size: the form hears of nothing.
            if (wParam == SIZE_MINIMIZED)
                return 0;
            if (placing_)
                placedWhileShown_ = placedWhileShown_ || Shown();
            else
                form_.WindowResized();
            return 0;
        case WM_GETMINMAXINFO:
            // The form's own placing takes the size it asks for, larger than
            // the screen if need be: the layout is recorded at the designed
            // size, and only then is the window fitted to the screen's free
            // area. The system's limit would shrink it before either.
            if (placing_) {
                auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
                limits.ptMaxTrackSize.x = std::max(limits.ptMaxTrackSize.x, placingSize_.x);
                limits.ptMaxTrackSize.y = std::max(limits.ptMaxTrackSize.y, placingSize_.y);
                return 0;
            }
            break;
        case WM_SHOWWINDOW:
            if (wParam) {
                // It learns its size when it is shown, as it would on Qt.
                Later([this] { form_.WindowResized(); });
                form_.WindowShown();
            }
            break;
        case WM_HSCROLL:
        case WM_VSCROLL: Scroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam)); return 0;
        case WM_ERASEBKGND: {
            RECT area{};
            GetClientRect(window_, &area);
            FillRect(reinterpret_cast<HDC>(wParam), &area, brush_);
            return 1;
        }
        case kRunLater: {
            std::deque<std::function<void()>> work;
            work.swap(later_);
            for (auto& run : work)
                run();
            return 0;
        }
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: break;
        }
        return DefWindowProcW(window_, message, wParam, lParam);
    }

    // The platform tells a window of the size its program gave it at once,
    // from inside the call. The form hears of it as the windowing system
    // tells it elsewhere: a hidden window not at all (it learns its size
    // when it is shown), a shown one once the running handler is done.
    void Place(const RECT& outer, UINT flags)
    {
        placing_ = true;
        placingSize_ = {outer.right - outer.left, outer.bottom - outer.top};
        SetWindowPos(window_, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
                     flags);
        placing_ = false;
        if (placedWhileShown_) {
            placedWhileShown_ = false;
            Later([this] { form_.WindowResized(); });
        }
    }

    void PlaceBar(HWND bar, bool shown, const Rect& where)
    {
        SetWindowPos(bar, nullptr, where.Left, where.Top, where.Width, where.Height,
                     SWP_NOZORDER | SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    }

    // Sets a bar's range to the scrolled extent and its page to the view;
    // returns the position, kept within the range.
    static int range(HWND bar, int extent, int view, int position)
    {
        const int limit = std::max(extent - view, 0);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = std::max(extent - 1, 0);
        info.nPage = static_cast<UINT>(std::max(view, 0));
        info.nPos = std::clamp(position, 0, limit);
        SetScrollInfo(bar, SB_CTL, &info, TRUE);
        return info.nPos;
    }

    void Scroll(HWND bar, WORD request)
    {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(bar, SB_CTL, &info);
        int position = info.nPos;
        switch (request) {
        case SB_LINEUP: position -= kScrollLine; break;
        case SB_LINEDOWN: position += kScrollLine; break;
        case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
        case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: position = info.nTrackPos; break;
        case SB_TOP: position = 0; break;
        case SB_BOTTOM: position = info.nMax; break;
        default: return;
        }
        position = std::clamp(position, 0, std::max(info.nMax - static_cast<int>(info.nPage) + 1, 0));
        info.fMask = SIF_POS;
        info.nPos = position;
        SetScrollInfo(bar, SB_CTL, &info, TRUE);
        (bar == horizontal_ ? x_ : y_) = position;
        MoveCanvas();
        form_.WindowScrolled();
    }

    void MoveCanvas() { SetWindowPos(canvas_, nullptr, -x_, -y_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE); }

    TForm& form_;
    HWND window_ = nullptr;
    HWND viewport_ = nullptr;
    HWND canvas_ = nullptr;
    HWND horizontal_ = nullptr;
    HWND vertical_ = nullptr;
    HBRUSH brush_ = nullptr;
    bool ready_ = false;
    bool placing_ = false;
    POINT placingSize_{0, 0};
    bool placedWhileShown_ = false;
    bool shownBefore_ = false;
    mutable Rect client_;
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::deque<std::function<void()>> later_;
};

}  // namespace

const wchar_t* const kFormClass = L"FormAutoSizeForm";

WNDPROC formProcedure() { return &FormPeerWin32::Procedure; }

HBRUSH formBackground(HWND root)
{
    wchar_t name[64] = {};
    if (!root || !GetClassNameW(root, name, 64) || std::wstring_view(name) != kFormClass)
        return nullptr;
    const auto* form = reinterpret_cast<const FormPeerWin32*>(GetWindowLongPtrW(root, GWLP_USERDATA));
    return form ? form->Background() : nullptr;
}

}  // namespace toolkit::win32

namespace toolkit {

std::unique_ptr<FormPeer> createPeer(TForm& form) { return std::make_unique<win32::FormPeerWin32>(form); }

}  // namespace toolkit
