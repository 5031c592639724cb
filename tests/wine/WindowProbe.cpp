// Looks at the program's windows from a second process in the same Wine
// prefix, as a test sees them:
//   window_probe controls   the form's outer size ("form W H"), then each
//                           control's window in the order the platform keeps
//                           them: its class, its rectangle in the scrolled
//                           client area, and its text
//   window_probe box        the error box's message; exit code 1 when no
//                           error box is open
//   window_probe focus      the class and text of the control that has the
//                           keyboard focus in the program, or "none"
//   window_probe accessible each control's role and name as the platform's
//                           accessibility layer gives them, and below it,
//                           indented, those of its parts
// Text is written as UTF-8.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), length, nullptr, nullptr);
    bytes.resize(bytes.size() - 1);
    return bytes;
}

std::string textOf(HWND window)
{
    wchar_t text[512] = {};
    SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    return utf8(text);
}

int controls()
{
    const HWND form = FindWindowW(L"FormAutoSizeForm", L"Form1");
    if (!form)
        return 1;
    RECT outer{};
    GetWindowRect(form, &outer);
    std::printf("form %ld %ld\n", outer.right - outer.left, outer.bottom - outer.top);
    const HWND viewport = FindWindowExW(form, nullptr, L"FormAutoSizeHost", nullptr);
    const HWND canvas = viewport ? FindWindowExW(viewport, nullptr, L"FormAutoSizeHost", nullptr) : nullptr;
    if (!canvas)
        return 1;
    for (HWND child = GetWindow(canvas, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[128] = {};
        GetClassNameW(child, name, 128);
        RECT area{};
        GetWindowRect(child, &area);
        MapWindowPoints(HWND_DESKTOP, canvas, reinterpret_cast<POINT*>(&area), 2);
        std::printf("%s %ld %ld %ld %ld %s\n", utf8(name).c_str(), area.left, area.top, area.right - area.left,
                    area.bottom - area.top, textOf(child).c_str());
    }
    return 0;
}

// The message is the box's one static text that says something.
BOOL CALLBACK printMessage(HWND child, LPARAM found)
{
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    const std::string text = textOf(child);
    if (lstrcmpiW(name, L"Static") == 0 && !text.empty()) {
        std::printf("%s\n", text.c_str());
        *reinterpret_cast<bool*>(found) = true;
    }
    return TRUE;
}

int box()
{
    const HWND dialog = FindWindowW(L"#32770", L"FormAutoSize");
    if (!dialog)
        return 1;
    bool found = false;
    EnumChildWindows(dialog, printMessage, reinterpret_cast<LPARAM>(&found));
    return found ? 0 : 1;
}

// What assistive technology is told of each control: its role and name as
// the platform's accessibility layer (Active Accessibility) gives them, and
// those of its parts, one line each.
std::string bstrText(BSTR text)
{
    const std::string bytes = text ? utf8(text) : "";
    SysFreeString(text);
    return bytes;
}

void describe(IAccessible* object, VARIANT child, int depth)
{
    BSTR name = nullptr;
    VARIANT role{};
    object->get_accName(child, &name);
    object->get_accRole(child, &role);
    std::printf("%*s%ld %s\n", depth * 2, "", role.vt == VT_I4 ? role.lVal : -1L, bstrText(name).c_str());
}

int accessible()
{
    const HWND form = FindWindowW(L"FormAutoSizeForm", L"Form1");
    const HWND viewport = form ? FindWindowExW(form, nullptr, L"FormAutoSizeHost", nullptr) : nullptr;
    const HWND canvas = viewport ? FindWindowExW(viewport, nullptr, L"FormAutoSizeHost", nullptr) : nullptr;
    if (!canvas)
        return 1;
    CoInitialize(nullptr);
    for (HWND window = GetWindow(canvas, GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT)) {
        IAccessible* object = nullptr;
        // As a screen reader asks: the window answers, or the platform does.
        if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                              reinterpret_cast<void**>(&object)))) {
            std::printf("none\n");
            continue;
        }
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        describe(object, self, 0);
        long parts = 0;
        object->get_accChildCount(&parts);
        for (long i = 1; i <= parts; ++i) {
            VARIANT part{};
            part.vt = VT_I4;
            part.lVal = i;
            describe(object, part, 1);
        }
        object->Release();
    }
    CoUninitialize();
    return 0;
}

// The focus is per thread: it is read by sharing the input state of the
// thread that owns the form for a moment.
int focus()
{
    const HWND form = FindWindowW(L"FormAutoSizeForm", L"Form1");
    if (!form)
        return 1;
    const DWORD owner = GetWindowThreadProcessId(form, nullptr);
    const DWORD self = GetCurrentThreadId();
    if (!AttachThreadInput(self, owner, TRUE))
        return 1;
    const HWND focused = GetFocus();
    AttachThreadInput(self, owner, FALSE);
    if (!focused) {
        std::printf("none\n");
        return 0;
    }
    wchar_t name[128] = {};
    GetClassNameW(focused, name, 128);
    std::printf("%s %s\n", utf8(name).c_str(), textOf(focused).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "controls")
        return controls();
    if (what == "box")
        return box();
    if (what == "focus")
        return focus();
    if (what == "accessible")
        return accessible();
    if (what == "foreground") {
        const HWND window = GetForegroundWindow();
        wchar_t name[128] = {};
        GetClassNameW(window, name, 128);
        std::printf("%s %s\n", utf8(name).c_str(), textOf(window).c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: window_probe controls|box|focus|accessible|foreground\n");
    return 2;
}
