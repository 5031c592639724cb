// Looks at the program's windows from a second process in the same Wine
// prefix, as a test sees them:
//   window_probe controls   the form's outer size ("form W H"), then each
//                           control's window in the order the platform keeps
//                           them: its class, its rectangle in the scrolled
//                           client area, and its text
//   window_probe client     the client area the controls show in, less the
//                           scroll bars ("client W H"), and where the
//                           scrolled area's origin is in it ("X Y")
//   window_probe box        the error box's message; exit code 1 when no
//                           error box is open
//   window_probe focus      the class and text of the control that has the
//                           keyboard focus in the program, or "none"
//   window_probe resources FILE
//                           the sizes of the first icon a program file
//                           carries ("icon 16 32 ... 256", none: "icon"),
//                           then its version ("version 1.2.3.0") and the
//                           texts of its version resource, one per line
//                           ("ProductName: ..."); exit code 1 without one
//   window_probe restore    restores the form from minimised or maximised
//   window_probe state      "minimised", "maximised" or "normal"
//   window_probe bars TEXT  which scroll bars the control of that window
//                           text shows: "horizontal" and "vertical", each on
//                           its own line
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
#include <utility>
#include <vector>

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

// The window the form's controls sit on.
HWND canvasOfForm()
{
    const HWND form = FindWindowW(L"FormAutoSizeForm", L"Form1");
    const HWND viewport = form ? FindWindowExW(form, nullptr, L"FormAutoSizeHost", nullptr) : nullptr;
    return viewport ? FindWindowExW(viewport, nullptr, L"FormAutoSizeHost", nullptr) : nullptr;
}

int controls()
{
    const HWND form = FindWindowW(L"FormAutoSizeForm", L"Form1");
    if (!form)
        return 1;
    RECT outer{};
    GetWindowRect(form, &outer);
    std::printf("form %ld %ld\n", outer.right - outer.left, outer.bottom - outer.top);
    const HWND canvas = canvasOfForm();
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

int client()
{
    const HWND form = FindWindowW(L"FormAutoSizeForm", L"Form1");
    const HWND viewport = form ? FindWindowExW(form, nullptr, L"FormAutoSizeHost", nullptr) : nullptr;
    const HWND canvas = canvasOfForm();
    if (!viewport || !canvas)
        return 1;
    RECT view{};
    GetClientRect(viewport, &view);
    POINT origin{0, 0};
    MapWindowPoints(canvas, viewport, &origin, 1);
    std::printf("client %ld %ld %ld %ld\n", view.right, view.bottom, origin.x, origin.y);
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
    const HWND canvas = canvasOfForm();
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

#pragma pack(push, 2)
struct IconGroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
struct IconGroup {
    WORD reserved, type, count;
    IconGroupEntry entries[1];
};
#pragma pack(pop)

// RT_GROUP_ICON, in the wide form the calls below take.
const LPCWSTR kIconGroup = MAKEINTRESOURCEW(14);

BOOL CALLBACK firstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    *reinterpret_cast<LPCWSTR*>(found) = name;
    return FALSE;
}

int resources(const wchar_t* path)
{
    const HMODULE file = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!file)
        return 1;
    std::printf("icon");
    LPCWSTR name = nullptr;
    EnumResourceNamesW(file, kIconGroup, firstName, reinterpret_cast<LONG_PTR>(&name));
    if (const HRSRC found = name ? FindResourceW(file, name, kIconGroup) : nullptr) {
        const auto* group = static_cast<const IconGroup*>(LockResource(LoadResource(file, found)));
        for (WORD i = 0; group && i < group->count; ++i)
            std::printf(" %d", group->entries[i].width ? group->entries[i].width : 256);
    }
    std::printf("\n");
    FreeLibrary(file);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    std::vector<BYTE> info(size);
    if (!size || !GetFileVersionInfoW(path, 0, size, info.data()))
        return 1;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
        std::printf("version %lu.%lu.%lu.%lu\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                    HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    WORD* translation = nullptr;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
        length < 4)
        return 1;
    for (const wchar_t* key : {L"ProductName", L"CompanyName", L"FileDescription", L"ProductVersion"}) {
        wchar_t query[128];
        swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1], key);
        wchar_t* text = nullptr;
        if (VerQueryValueW(info.data(), query, reinterpret_cast<void**>(&text), &length) && text)
            std::printf("%s: %s\n", utf8(key).c_str(), utf8(text).c_str());
    }
    return 0;
}

int bars(const std::string& text)
{
    const HWND canvas = canvasOfForm();
    for (HWND child = canvas ? GetWindow(canvas, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (textOf(child) != text)
            continue;
        // A window's own scroll bars show while its style has them.
        const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
        for (const auto& [bar, name] : {std::pair{WS_HSCROLL, "horizontal"}, std::pair{WS_VSCROLL, "vertical"}}) {
            if (style & bar)
                std::printf("%s\n", name);
        }
        return 0;
    }
    return 1;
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
    if (what == "client")
        return client();
    if (what == "box")
        return box();
    if (what == "focus")
        return focus();
    if (what == "accessible")
        return accessible();
    if (what == "resources" && argc > 2) {
        int count = 0;
        wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
        return count > 2 ? resources(arguments[2]) : 2;
    }
    if (what == "state") {
        const HWND form = FindWindowW(L"FormAutoSizeForm", L"Form1");
        if (!form)
            return 1;
        std::printf("%s\n", IsIconic(form) ? "minimised" : IsZoomed(form) ? "maximised" : "normal");
        return 0;
    }
    if (what == "bars" && argc > 2)
        return bars(argv[2]);
    if (what == "restore") {
        const HWND form = FindWindowW(L"FormAutoSizeForm", L"Form1");
        return form && ShowWindow(form, SW_RESTORE) >= 0 ? 0 : 1;
    }
    if (what == "foreground") {
        const HWND window = GetForegroundWindow();
        wchar_t name[128] = {};
        GetClassNameW(window, name, 128);
        std::printf("%s %s\n", utf8(name).c_str(), textOf(window).c_str());
        return 0;
    }
    std::fprintf(
        stderr,
        "usage: window_probe controls|client|box|focus|accessible|resources FILE|restore|state|bars TEXT|foreground\n");
    return 2;
}
