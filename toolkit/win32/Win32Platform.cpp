#include "toolkit/win32/Win32Peer.h"

#include "toolkit/TForm.h"

#include <commctrl.h>
#include <objbase.h>

namespace toolkit::win32 {

namespace {

constexpr UINT kShowError = WM_APP + 2;

// The error box waits for the event loop. A failure is mostly reported from
// inside the handling of a message that came from the windowing system (a
// size change), and under Wine a box opened there gets no input: Wine takes
// no further X events while it handles one, so Return would never reach
// it. The box opens once that message is done; while one is waiting or
// open, a further failure is not shown, as the open box already tells.
struct ErrorBox {
    std::wstring title;
    std::wstring message;
    HWND owner = nullptr;
    bool waiting = false;
    bool open = false;
};

ErrorBox& errorBox()
{
    static ErrorBox box;
    return box;
}

void showWaitingError()
{
    ErrorBox& box = errorBox();
    if (!box.waiting)
        return;
    box.waiting = false;
    box.open = true;
    const HWND owner = IsWindow(box.owner) && IsWindowVisible(box.owner) ? box.owner : GetActiveWindow();
    MessageBoxW(owner, box.message.c_str(), box.title.c_str(), MB_OK | MB_ICONERROR);
    box.open = false;
}

// The host windows pass their children's notifications and colour
// questions back to the children's peers, and paint the form's colour.
LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (Win32Peer* control = Win32Peer::Of(reinterpret_cast<HWND>(lParam)))
            control->Command(HIWORD(wParam));
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        if (Win32Peer* control = Win32Peer::Of(reinterpret_cast<HWND>(lParam)))
            return reinterpret_cast<LRESULT>(control->Colors(reinterpret_cast<HDC>(wParam)));
        break;
    case kShowError: showWaitingError(); return 0;
    case WM_ERASEBKGND:
        if (const HBRUSH brush = formBackground(GetAncestor(window, GA_ROOT))) {
            RECT area{};
            GetClientRect(window, &area);
            FillRect(reinterpret_cast<HDC>(wParam), &area, brush);
            return 1;
        }
        break;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK paintedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Win32Peer* control = Win32Peer::Of(window)) {
        LRESULT result = 0;
        if (control->Receive(message, wParam, lParam, result))
            return result;
    }
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(window, &paint);
        RECT area{};
        GetClientRect(window, &area);
        if (Win32Peer* control = Win32Peer::Of(window))
            control->Paint(dc, area);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        // Painting covers the whole window.
        return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_GETOBJECT:
        if (const Win32Peer* control = Win32Peer::Of(window); control && control->AccessibleRole())
            return describeWithRole(window, wParam, lParam, control->AccessibleRole());
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // A control that takes the focus shows whether it has it.
        InvalidateRect(window, nullptr, FALSE);
        break;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The screen as the platform measures it, through the screen's device context.
class Win32Screen final : public TScreen {
public:
    int PixelsPerInch() const override
    {
        const HDC dc = GetDC(nullptr);
        const int ppi = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
        return ppi;
    }
    int TextHeight(const TFont& font) const override { return Extent(font, L"0").cy; }
    int TextWidth(const TFont& font, const std::string& text) const override { return Extent(font, widen(text)).cx; }
    TFont StatusBarFont() const override
    {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        TFont font(narrow(metrics.lfStatusFont.lfFaceName), metrics.lfStatusFont.lfHeight, DEFAULT_CHARSET, clBtnText);
        font.SetPixelsPerInch(PixelsPerInch());
        return font;
    }
    std::optional<TFrameMetrics> WindowFrame() const override { return std::nullopt; }

private:
    static SIZE Extent(const TFont& font, const std::wstring& text)
    {
        const HDC dc = GetDC(nullptr);
        const HFONT handle = createFont(font);
        const HGDIOBJ old = SelectObject(dc, handle);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        DeleteObject(handle);
        ReleaseDC(nullptr, dc);
        return size;
    }
};

class Win32Platform final : public Platform {
public:
    bool DisplayAvailable(std::string&) const override { return true; }
    void Start() override
    {
        // Assistive technology reaches the painted controls' descriptions
        // through COM.
        com_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        registerWindowClasses();
    }
    void Stop() override
    {
        if (com_)
            CoUninitialize();
        com_ = false;
    }
    // The task bar groups a program's windows by the program itself.
    void SetDesktopEntry(const std::string&) override {}
    // The window takes the icon the executable carries.
    void SetIcon(const unsigned char*, std::size_t) override {}

    void Run() override
    {
        MSG message{};
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            // Tab and the arrow keys move the focus among the form's controls.
            const HWND root = GetAncestor(message.hwnd, GA_ROOT);
            if (root && formBackground(root) && IsDialogMessageW(root, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    void ProcessEvents() override
    {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // The loop that waits for it is Run's.
                PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    void ShowError(const std::string& title, const std::string& message, TForm* mainForm) override
    {
        ErrorBox& box = errorBox();
        if (box.waiting || box.open)
            return;
        box = {widen(title), widen(message),
               mainForm ? dynamic_cast<Win32Windows&>(mainForm->Peer()).Handle() : nullptr, true, false};
        PostMessageW(waitingWindow(), kShowError, 0, 0);
    }

    TScreen& RealScreen() override { return screen_; }

private:
    Win32Screen screen_;
    bool com_ = false;
};

}  // namespace

void registerWindowClasses()
{
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{};
        controls.dwSize = sizeof controls;
        controls.dwICC = ICC_BAR_CLASSES | ICC_STANDARD_CLASSES;
        InitCommonControlsEx(&controls);
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW form{};
        form.cbSize = sizeof form;
        form.lpfnWndProc = formProcedure();
        form.hInstance = instance;
        form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        form.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        if (!form.hIcon)
            form.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
        // The title bar and the task bar take the small picture drawn for
        // their size, not the large one shrunk.
        form.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        form.lpszClassName = kFormClass;
        RegisterClassExW(&form);
        WNDCLASSEXW host{};
        host.cbSize = sizeof host;
        host.lpfnWndProc = hostProcedure;
        host.hInstance = instance;
        host.hCursor = form.hCursor;
        host.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        host.lpszClassName = kHostClass;
        RegisterClassExW(&host);
        WNDCLASSEXW painted = host;
        painted.lpfnWndProc = paintedProcedure;
        painted.style = CS_HREDRAW | CS_VREDRAW;
        painted.lpszClassName = kPaintedClass;
        RegisterClassExW(&painted);
        return true;
    }();
    (void)registered;
}

HWND waitingWindow()
{
    static const HWND window = [] {
        registerWindowClasses();
        return CreateWindowExW(0, kHostClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
    }();
    return window;
}

}  // namespace toolkit::win32

toolkit::Platform& toolkit::platform()
{
    static win32::Win32Platform platform;
    return platform;
}
