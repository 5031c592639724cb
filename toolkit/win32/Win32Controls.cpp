#include "toolkit/win32/Win32Peer.h"

#include "toolkit/TButton.h"
#include "toolkit/TEdit.h"
#include "toolkit/TLabel.h"
#include "toolkit/TMemo.h"
#include "toolkit/TPanel.h"
#include "toolkit/TRadioButton.h"
#include "toolkit/TShape.h"
#include "toolkit/TStatusBar.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace toolkit::win32 {

const wchar_t* const kHostClass = L"FormAutoSizeHost";
const wchar_t* const kPaintedClass = L"FormAutoSizePainted";

std::wstring widen(const std::string& text)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string narrow(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr, nullptr);
    return bytes;
}

COLORREF colorRef(TColor color)
{
    const auto bits = static_cast<std::uint32_t>(color);
    if (bits & 0x80000000u)
        return GetSysColor(static_cast<int>(bits & 0xFFu));
    return bits & 0xFFFFFFu;
}

HFONT createFont(const TFont& font)
{
    LOGFONTW description{};
    description.lfHeight = font.Height();
    const auto has = [&](TFontStyle style) { return (font.Style() & static_cast<TFontStyles>(style)) != 0; };
    description.lfWeight = has(TFontStyle::fsBold) ? FW_BOLD : FW_NORMAL;
    description.lfItalic = has(TFontStyle::fsItalic);
    description.lfUnderline = has(TFontStyle::fsUnderline);
    description.lfStrikeOut = has(TFontStyle::fsStrikeOut);
    // The toolkit's character sets are the platform's own numbers.
    description.lfCharSet = font.Charset();
    description.lfQuality = DEFAULT_QUALITY;
    const std::wstring face = widen(font.Name());
    face.copy(description.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&description);
}

namespace {

HWND laterFocus = nullptr;

std::wstring windowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

HWND takeLaterFocus() { return std::exchange(laterFocus, nullptr); }

void nameByWindowText(HWND window, const std::string& name) { SetWindowTextW(window, widen(name).c_str()); }

Win32Peer::Win32Peer(const wchar_t* windowClass, DWORD style, DWORD exStyle)
{
    hwnd_ = CreateWindowExW(exStyle, windowClass, L"", style | WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, waitingWindow(),
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    brush_ = CreateSolidBrush(colorRef(color_));
}

Win32Peer::~Win32Peer()
{
    if (laterFocus == hwnd_)
        laterFocus = nullptr;
    if (IsWindow(hwnd_)) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    if (font_)
        DeleteObject(font_);
    DeleteObject(brush_);
}

// Only called for the children of the toolkit's host windows, every one of
// which is a control with its peer.
Win32Peer* Win32Peer::Of(HWND window)
{
    return window ? reinterpret_cast<Win32Peer*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
}

void Win32Peer::SetParent(ControlPeer* parent)
{
    ::SetParent(hwnd_, parent ? dynamic_cast<Win32Windows&>(*parent).ChildHost() : waitingWindow());
}

// The platform holds coordinates in an int, but drawing stops well before;
// bounds beyond what a screen could show (a record scaled to a huge window)
// are held at that limit, as the Qt backend holds them.
void Win32Peer::SetBounds(const Rect& bounds)
{
    static constexpr int kLimit = 16777215;
    auto limit = [](int value, int low) { return std::clamp(value, low, kLimit); };
    SetWindowPos(hwnd_, nullptr, limit(bounds.Left, -kLimit), limit(bounds.Top, -kLimit), limit(bounds.Width, 0),
                 limit(bounds.Height, 0), SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Peer::SetVisible(bool visible) { ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE); }

void Win32Peer::SetFont(const TFont& font)
{
    const HFONT old = font_;
    font_ = createFont(font);
    textColor_ = colorRef(font.Color());
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    if (old)
        DeleteObject(old);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32Peer::SetColor(TColor color)
{
    color_ = color;
    DeleteObject(brush_);
    brush_ = CreateSolidBrush(colorRef(color_));
    InvalidateRect(hwnd_, nullptr, TRUE);
}

HBRUSH Win32Peer::Colors(HDC dc)
{
    SetTextColor(dc, textColor_);
    SetBkColor(dc, colorRef(color_));
    return brush_;
}

bool Win32Peer::TakesFocus() const { return (GetWindowLongW(hwnd_, GWL_STYLE) & WS_TABSTOP) != 0; }

void Win32Peer::SetFocus()
{
    if (IsWindowVisible(GetAncestor(hwnd_, GA_ROOT)))
        ::SetFocus(hwnd_);
    else
        laterFocus = hwnd_;
}

bool Win32Peer::HasFocus() const
{
    const HWND focus = GetFocus();
    return laterFocus == hwnd_ || (focus && (focus == hwnd_ || IsChild(hwnd_, focus)));
}

namespace {

class LabelPeer final : public Win32Peer {
public:
    explicit LabelPeer(const TLabel& label) : Win32Peer(L"STATIC", SS_LEFT | SS_NOPREFIX), label_(label) {}
    void ContentChanged() override { SetWindowTextW(Handle(), widen(label_.Caption()).c_str()); }

private:
    const TLabel& label_;
};

class ButtonPeer final : public Win32Peer {
public:
    explicit ButtonPeer(TButton& button) : Win32Peer(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP), button_(button) {}
    void ContentChanged() override { SetWindowTextW(Handle(), widen(button_.Caption()).c_str()); }
    void Command(WORD code) override
    {
        if (code == BN_CLICKED)
            button_.Click();
    }

private:
    TButton& button_;
};

// What the user types goes back to the control, which then has the text.
class EditPeer final : public Win32Peer {
public:
    explicit EditPeer(TEdit& edit)
        : Win32Peer(L"EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE), edit_(edit)
    {}
    void ContentChanged() override
    {
        const std::wstring text = widen(edit_.Text());
        if (windowText(Handle()) != text)
            SetWindowTextW(Handle(), text.c_str());
    }
    void Command(WORD code) override
    {
        if (code == EN_CHANGE)
            edit_.SetText(narrow(windowText(Handle())));
    }

private:
    TEdit& edit_;
};

// A memo has no scroll bars unless it asks for them, which the definition's
// does not; it scrolls as the caret moves.
//
// A multi-line edit control asks the dialog keys for itself, the tab key
// among them; the memo gives the tab key back unless it wants tabs, so that
// the tab key moves the focus on, as from every other control.
class MemoPeer final : public Win32Peer {
public:
    explicit MemoPeer(TMemo& memo)
        : Win32Peer(L"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP, WS_EX_CLIENTEDGE), memo_(memo)
    {
        SetWindowSubclass(Handle(), &MemoPeer::Keys, 0, reinterpret_cast<DWORD_PTR>(this));
    }
    ~MemoPeer() override { RemoveWindowSubclass(Handle(), &MemoPeer::Keys, 0); }
    MemoPeer(const MemoPeer&) = delete;
    MemoPeer& operator=(const MemoPeer&) = delete;
    void ContentChanged() override
    {
        std::wstring text;
        for (std::size_t i = 0; i < memo_.Lines().size(); ++i)
            text += (i ? L"\r\n" : L"") + widen(memo_.Lines()[i]);
        if (windowText(Handle()) != text)
            SetWindowTextW(Handle(), text.c_str());
    }
    void Command(WORD code) override
    {
        if (code != EN_CHANGE)
            return;
        const std::string text = narrow(windowText(Handle()));
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        lines.push_back(text.substr(start));
        memo_.SetLines(lines);
    }

private:
    static LRESULT CALLBACK Keys(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self)
    {
        LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        if (message != WM_GETDLGCODE)
            return result;
        if (reinterpret_cast<const MemoPeer*>(self)->memo_.WantTabs())
            return result | DLGC_WANTTAB;
        result &= ~DLGC_WANTTAB;
        // With no message the dialog only asks what the control takes in
        // general; with one it asks about that key.
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        if (key && (key->message == WM_KEYDOWN || key->message == WM_CHAR) && key->wParam == VK_TAB)
            result &= ~DLGC_WANTALLKEYS;
        return result;
    }

    TMemo& memo_;
};

class RadioPeer final : public Win32Peer {
public:
    explicit RadioPeer(TRadioButton& radio) : Win32Peer(L"BUTTON", BS_AUTORADIOBUTTON), radio_(radio) {}
    // The tab key reaches an option button only when it is checked, as in
    // the platform's dialogs, where the focus enters a group of option
    // buttons at the checked one.
    void ContentChanged() override
    {
        SetWindowTextW(Handle(), widen(radio_.Caption()).c_str());
        SendMessageW(Handle(), BM_SETCHECK, radio_.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
        const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
        SetWindowLongPtrW(Handle(), GWL_STYLE, radio_.Checked() ? style | WS_TABSTOP : style & ~WS_TABSTOP);
    }
    void Command(WORD code) override
    {
        if (code == BN_CLICKED)
            radio_.SetChecked(SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED);
    }

private:
    TRadioButton& radio_;
};

// A raised bevel one pixel wide, filled with the panel's colour, and the
// caption in the middle.
class PanelPeer final : public Win32Peer {
public:
    explicit PanelPeer(const TPanel& panel) : Win32Peer(kPaintedClass, 0), panel_(panel) {}
    long AccessibleRole() const override { return ROLE_SYSTEM_STATICTEXT; }
    void ContentChanged() override
    {
        nameByWindowText(Handle(), panel_.Caption());
        InvalidateRect(Handle(), nullptr, TRUE);
    }
    void Paint(HDC dc, const RECT& area) override
    {
        const HBRUSH fill = CreateSolidBrush(BackColor());
        FillRect(dc, &area, fill);
        DeleteObject(fill);
        RECT edge = area;
        DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
        const HGDIOBJ old = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, TextColor());
        std::wstring caption = widen(panel_.Caption());
        RECT text = area;
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
    }

private:
    const TPanel& panel_;
};

// The figure inside the bounds, the pen drawn inside them as the platform
// draws a pen of the inside-frame style.
class ShapePeer final : public Win32Peer {
public:
    explicit ShapePeer(const TShape& shape) : Win32Peer(kPaintedClass, 0), shape_(shape) {}
    void SetName(const std::string& name) override { nameByWindowText(Handle(), name); }
    long AccessibleRole() const override { return ROLE_SYSTEM_GRAPHIC; }
    void ContentChanged() override { InvalidateRect(Handle(), nullptr, TRUE); }
    void Paint(HDC dc, const RECT& area) override
    {
        // What is around the figure is the form's, as the host windows paint it.
        HBRUSH back = formBackground(GetAncestor(Handle(), GA_ROOT));
        if (!back)
            back = GetSysColorBrush(COLOR_BTNFACE);
        FillRect(dc, &area, back);
        const bool noPen = shape_.PenStyle() == TPenStyle::psClear || shape_.PenWidth() <= 0;
        static constexpr int styles[] = {PS_INSIDEFRAME, PS_DASH, PS_DOT, PS_NULL};
        const HPEN pen = noPen ? static_cast<HPEN>(GetStockObject(NULL_PEN))
                               : CreatePen(styles[static_cast<int>(shape_.PenStyle())], shape_.PenWidth(),
                                           colorRef(shape_.PenColor()));
        const HBRUSH brush = shape_.BrushStyle() == TBrushStyle::bsClear
                                 ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                                 : CreateSolidBrush(colorRef(shape_.BrushColor()));
        const HGDIOBJ oldPen = SelectObject(dc, pen);
        const HGDIOBJ oldBrush = SelectObject(dc, brush);
        const Rect inside = shape_.FigureIn(
            {static_cast<int>(area.left), static_cast<int>(area.top), static_cast<int>(area.right - area.left),
             static_cast<int>(area.bottom - area.top)});
        const RECT figure{inside.Left, inside.Top, inside.Left + inside.Width, inside.Top + inside.Height};
        const TShapeType type = shape_.Shape();
        // A pen that draws nothing leaves the figure one pixel short at the
        // right and bottom; give it that pixel back.
        const LONG grow = noPen ? 1 : 0;
        switch (type) {
        case TShapeType::stRectangle:
        case TShapeType::stSquare:
            Rectangle(dc, figure.left, figure.top, figure.right + grow, figure.bottom + grow);
            break;
        case TShapeType::stRoundRect:
        case TShapeType::stRoundSquare: {
            const LONG corner = std::min(figure.right - figure.left, figure.bottom - figure.top) / 2;
            RoundRect(dc, figure.left, figure.top, figure.right + grow, figure.bottom + grow, corner, corner);
            break;
        }
        case TShapeType::stEllipse:
        case TShapeType::stCircle:
            Ellipse(dc, figure.left, figure.top, figure.right + grow, figure.bottom + grow);
            break;
        }
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        if (!noPen)
            DeleteObject(pen);
        if (shape_.BrushStyle() != TBrushStyle::bsClear)
            DeleteObject(brush);
    }

private:
    const TShape& shape_;
};

// The common controls' status bar. It is placed where the bar's bounds say,
// not where it would put itself; each panel's width ends its part, and the
// last part reaches the bar's right end. It lies above its siblings: where
// the form scrolls, the controls pass beneath the bar, which stays in sight.
class StatusBarPeer final : public Win32Peer {
public:
    explicit StatusBarPeer(const TStatusBar& bar)
        : Win32Peer(STATUSCLASSNAMEW, SBARS_SIZEGRIP | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER), bar_(bar)
    {}
    void SetBounds(const Rect& bounds) override
    {
        Win32Peer::SetBounds(bounds);
        SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    void ContentChanged() override
    {
        const TStatusPanels& panels = bar_.Panels();
        SendMessageW(Handle(), SB_SIMPLE, bar_.SimplePanel() ? TRUE : FALSE, 0);
        std::vector<int> edges;
        long long right = 0;
        for (int i = 0; i < panels.Count(); ++i) {
            // A recorded width can be anything a 32-bit value holds; a
            // negative one is none.
            right = std::min<long long>(right + std::max(panels[i]->Width(), 0), INT_MAX);
            edges.push_back(i == panels.Count() - 1 ? -1 : static_cast<int>(right));
        }
        if (edges.empty())
            edges.push_back(-1);
        SendMessageW(Handle(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
        for (int i = 0; i < panels.Count(); ++i)
            SendMessageW(Handle(), SB_SETTEXTW, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(widen(panels[i]->Text()).c_str()));
    }

private:
    const TStatusBar& bar_;
};

}  // namespace

}  // namespace toolkit::win32

namespace toolkit {

std::unique_ptr<ControlPeer> createPeer(TLabel& label) { return std::make_unique<win32::LabelPeer>(label); }
std::unique_ptr<ControlPeer> createPeer(TShape& shape) { return std::make_unique<win32::ShapePeer>(shape); }
std::unique_ptr<ControlPeer> createPeer(TButton& button) { return std::make_unique<win32::ButtonPeer>(button); }
std::unique_ptr<ControlPeer> createPeer(TMemo& memo) { return std::make_unique<win32::MemoPeer>(memo); }
std::unique_ptr<ControlPeer> createPeer(TEdit& edit) { return std::make_unique<win32::EditPeer>(edit); }
std::unique_ptr<ControlPeer> createPeer(TRadioButton& radio) { return std::make_unique<win32::RadioPeer>(radio); }
std::unique_ptr<ControlPeer> createPeer(TPanel& panel) { return std::make_unique<win32::PanelPeer>(panel); }
std::unique_ptr<ControlPeer> createPeer(TStatusBar& bar) { return std::make_unique<win32::StatusBarPeer>(bar); }

}  // namespace toolkit
