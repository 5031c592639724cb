/*
 * Answers a window's WM_GETOBJECT request for its client area by wrapping the platform's standard
 * accessible object for that window in WithRole. WithRole reports a fixed role for the window
 * itself and passes every other query, including the role of any child, to the standard object.
 * Other object ids, and a failure to build the standard object, fall back to the default window
 * procedure. The wrapper is reference-counted by COM's rules, and its lifetime ends with the last
 * client's Release.
 */
#include "toolkit/win32/Win32Peer.h"

#include <oleacc.h>

#include <atomic>

// A control the toolkit paints is a window of a class the platform does not
// know, which its accessibility layer describes as a bare client area named
// by the window text. The window answers for itself with the platform's own
// description, its role corrected: the documented way to annotate a
// standard accessible object.

namespace toolkit::win32 {

namespace {

// A COM object is freed by its own Release, never through a pointer to its
// interface, which by COM's design has no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class WithRole final : public IAccessible {
public:
    // Takes over the one reference the caller holds on `standard`, which the destructor gives
    // back; the caller must not release it as well.
    WithRole(IAccessible* standard, long role) : standard_(standard), role_(role) {}
    WithRole(const WithRole&) = delete;
    WithRole& operator=(const WithRole&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override
    {
        if (!out)
            return E_POINTER;
        // These three interfaces resolve to the wrapper, so a client always reaches the role
        // override through them; any other interface comes from the standard object and so never
        // passes through the wrapper.
        if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        // The window behind it, and the enumeration of its children.
        return standard_->QueryInterface(id, out);
    }
    // The count is atomic so that AddRef and Release made on different threads do not lose a
    // count.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The decremented value is kept in a local because no member may be read once `delete
        // this` has run.
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override
    {
        return standard_->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* wrong) override
    {
        return standard_->Invoke(member, id, locale, flags, parameters, result, exception, wrong);
    }

    // Only a query about the window itself, CHILDID_SELF given as VT_I4, gets the fixed role. A
    // child id, another variant type or a null `role` goes to the standard object, which reports
    // its own role or error.
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (child.vt != VT_I4 || child.lVal != CHILDID_SELF || !role)
            return standard_->get_accRole(child, role);
        role->vt = VT_I4;
        role->lVal = role_;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return standard_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        return standard_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override
    {
        return standard_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override
    {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long how, VARIANT child) override { return standard_->accSelect(how, child); }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override
    {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
    {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override
    {
        return standard_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override
    {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return standard_->put_accValue(child, value);
    }

private:
    // Private, so that only Release can destroy the object, as COM requires.
    ~WithRole() { standard_->Release(); }

    IAccessible* standard_;
    long role_;
    // Starts at 1 for the reference held by whoever created the object.
    std::atomic<ULONG> references_{1};
};
#pragma GCC diagnostic pop

}  // namespace

// `role` is a ROLE_SYSTEM_* value, such as ROLE_SYSTEM_GRAPHIC for a painted shape.
LRESULT describeWithRole(HWND window, WPARAM flags, LPARAM object, long role)
{
    // The object id occupies the low 32 bits of lParam. Comparing the values as LONG matches the
    // negative OBJID_CLIENT whether or not the upper bits of lParam were sign-extended.
    if (static_cast<LONG>(object) != static_cast<LONG>(OBJID_CLIENT))
        return DefWindowProcW(window, WM_GETOBJECT, flags, object);
    IAccessible* standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&standard))))
        return DefWindowProcW(window, WM_GETOBJECT, flags, object);
    // If this allocation throws, nothing releases `standard`.
    auto* described = new WithRole(standard, role);
    // LresultFromObject takes its own reference for the client. If it fails, the result is an
    // error code, and the Release that follows drops the count to zero, which frees the wrapper
    // and the standard object together.
    const LRESULT result = LresultFromObject(__uuidof(IAccessible), flags, described);
    // Drops the creator's reference, leaving the client's reference as the only one.
    described->Release();
    return result;
}

}  // namespace toolkit::win32
