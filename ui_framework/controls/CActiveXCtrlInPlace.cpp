// CActiveXCtrl, in-place part: the windowless in-place site the hosted control
// activates through, and the native window made for a control that cannot run
// windowless. UI thread only.
#include "ui_framework/controls/CActiveXCtrl.h"

#include <new>

#include "ui_framework/controls/CActiveXFrameWnd.h"
#include "ui_framework/controls/CActiveXUI.h"
#include "ui_framework/controls/CActiveXWnd.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

// Answers the calls a hosted control makes on its in-place site and keeps the state they change.
// Activation runs through OnInPlaceActivateEx, which tries the windowless interface if the flags
// ask for it and otherwise gets a native window from CreateControlWindow; deactivation releases
// the in-place object, then the window. The owner's m_hostWindow holds the manager's window for a
// windowless control and the control's own for a windowed one, and the capture, DC and
// invalidation calls work on that handle. The site is reference counted and can outlast its tie to
// the owner, so methods that need m_owner test it first.
HRESULT CActiveXCtrl::CreateControlWindow()
{
    // A repeated call keeps the existing window and succeeds, so GetWindow and the activation may
    // both ask for it, in either order.
    if (m_window)
        return S_OK;
    if (!m_owner || !m_owner->GetManager())
        return E_UNEXPECTED;
    // nothrow turns a failed allocation into the null tested next, so that no exception leaves
    // through the COM methods that call this.
    m_window.reset(new (std::nothrow) CActiveXWnd(this));
    if (!m_window)
        return E_OUTOFMEMORY;
    HWND hwnd = m_window->Init(m_owner->GetManager()->GetHostWindow());
    // The wrapper is dropped along with the failed window; a later call then starts afresh instead
    // of stopping at the first test.
    if (!hwnd) {
        m_window.reset();
        return E_FAIL;
    }
    m_owner->m_hostWindow = hwnd;
    return S_OK;
}

// The window is destroyed and its object deleted here and nowhere else; the
// owner's host window goes with it.
void CActiveXCtrl::DestroyControlWindow()
{
    if (!m_window)
        return;
    // The member is emptied before DestroyWindow, which sends messages synchronously: a nested
    // call made from one of them finds no window and returns at once.
    std::unique_ptr<CActiveXWnd> window = std::move(m_window);
    HWND hwnd = window->GetWindowHandle();
    // Cleared only while it still names this window. After a windowless activation it may hold the
    // manager's window, which is not ours to forget.
    if (m_owner && m_owner->m_hostWindow == hwnd)
        m_owner->m_hostWindow = nullptr;
    if (hwnd && ::IsWindow(hwnd))
        ::DestroyWindow(hwnd);
}

// ---- IOleWindow -------------------------------------------------------------------

STDMETHODIMP CActiveXCtrl::GetWindow(HWND* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_owner)
        return E_UNEXPECTED;
    // A control may ask for its window before it is activated, so one is made on demand. The
    // result is judged by the handle below.
    if (!m_owner->m_hostWindow)
        CreateControlWindow();
    // Making a window can run other code through its creation messages, so the owner is tested a
    // second time.
    if (!m_owner || !m_owner->m_hostWindow)
        return E_FAIL;
    *out = m_owner->m_hostWindow;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::ContextSensitiveHelp(BOOL) { return S_OK; }

// ---- IOleInPlaceSite ----------------------------------------------------------------

STDMETHODIMP CActiveXCtrl::CanInPlaceActivate() { return S_OK; }
// The older call carries no flags; 0 skips the windowless branch and leads to a native window.
STDMETHODIMP CActiveXCtrl::OnInPlaceActivate() { return OnInPlaceActivateEx(nullptr, 0); }

STDMETHODIMP CActiveXCtrl::OnUIActivate()
{
    m_uiActive = true;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT position,
                                            LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo)
{
    if (!frame || !doc || !position || !clip)
        return E_POINTER;
    *frame = nullptr;
    *doc = nullptr;
    // Client rectangles start at the origin: a window with a 200 by 100 client area gives {0, 0,
    // 200, 100} for both.
    if (m_window && m_window->GetWindowHandle()) {
        ::GetClientRect(m_window->GetWindowHandle(), position);
        ::GetClientRect(m_window->GetWindowHandle(), clip);
    }
    // All frames of this site share one link, so clearing its owner once reaches every frame the
    // control still holds.
    if (!m_frameLink) {
        m_frameLink = std::make_shared<ActiveXFrameLink>();
        m_frameLink->owner = m_owner;
    }
    *frame = new CActiveXFrameWnd(m_frameLink);  // the caller's reference
    if (frameInfo) {
        // The container owns the table it hands out; controls ask for the
        // context again and again, so one table serves every call.
        if (!m_frameAccelerators) {
            // CreateAcceleratorTableW needs at least one entry, hence a blank one; cAccelEntries
            // below reports the same count of 1.
            ACCEL empty = {};
            m_frameAccelerators = ::CreateAcceleratorTableW(&empty, 1);
        }
        frameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
        frameInfo->fMDIApp = FALSE;
        frameInfo->hwndFrame =
            (m_owner && m_owner->GetManager()) ? m_owner->GetManager()->GetHostWindow() : nullptr;
        frameInfo->haccel = m_frameAccelerators;
        frameInfo->cAccelEntries = 1;
    }
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::Scroll(SIZE) { return E_NOTIMPL; }

STDMETHODIMP CActiveXCtrl::OnUIDeactivate(BOOL)
{
    m_uiActive = false;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::OnInPlaceDeactivate() { return OnInPlaceDeactivateEx(TRUE); }
STDMETHODIMP CActiveXCtrl::DiscardUndoState() { return E_NOTIMPL; }
STDMETHODIMP CActiveXCtrl::DeactivateAndUndo() { return E_NOTIMPL; }
STDMETHODIMP CActiveXCtrl::OnPosRectChange(LPCRECT) { return E_NOTIMPL; }

// ---- IOleInPlaceSiteEx ----------------------------------------------------------------

STDMETHODIMP CActiveXCtrl::OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags)
{
    (void)noRedraw;
    if (!m_owner || !m_owner->m_control)
        return E_UNEXPECTED;
    CActiveXUI* owner = m_owner;
    ::OleLockRunning(owner->m_control, TRUE, FALSE);
    if (m_inPlaceObject) {
        // A second activation replaces what the first one took.
        m_inPlaceObject->Release();
        m_inPlaceObject = nullptr;
        m_inPlaceWindowless = false;
    }
    // Starts as a failure so that a call without the windowless flag takes the same fallback as a
    // control that lacks the windowless interface.
    HRESULT hr = E_FAIL;
    if (flags & ACTIVATE_WINDOWLESS) {
        m_windowless = true;
        IOleInPlaceObjectWindowless* windowless = nullptr;
        hr = owner->m_control->QueryInterface(IID_IOleInPlaceObjectWindowless,
                                              reinterpret_cast<void**>(&windowless));
        if (SUCCEEDED(hr) && windowless) {
            m_inPlaceObject = windowless;
            // Records which interface m_inPlaceObject was obtained as. FilterMessage forwards
            // messages only when this is set.
            m_inPlaceWindowless = true;
        }
        // The control now shares the manager's window and has no window procedure of its own, so
        // its input must come through the manager's filter list.
        if (CSkinManager* manager = owner->GetManager()) {
            owner->m_hostWindow = manager->GetHostWindow();
            owner->ListFilterWith(manager);  // never twice in the list
        }
    }
    if (FAILED(hr)) {
        m_windowless = false;
        hr = CreateControlWindow();
        if (FAILED(hr))
            return hr;
        IOleInPlaceObject* object = nullptr;
        hr = owner->m_control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&object));
        if (SUCCEEDED(hr) && object)
            m_inPlaceObject = object;
    }
    if (m_inPlaceObject) {
        // Read only after m_windowless is settled, since the coordinates depend on whether the
        // control has its own window.
        RECT rc = owner->ControlRect();
        m_inPlaceObject->SetObjectRects(&rc, &rc);
    }
    // PaintSelf and FilterMessage ask for this state before they draw the control or pass it
    // messages.
    m_inPlaceActive = SUCCEEDED(hr);
    return hr;
}

STDMETHODIMP CActiveXCtrl::OnInPlaceDeactivateEx(BOOL)
{
    // Cleared first: the Release and the window's destruction can run other code, which should
    // already see the control as inactive.
    m_inPlaceActive = false;
    if (m_inPlaceObject) {
        m_inPlaceObject->Release();
        m_inPlaceObject = nullptr;
        m_inPlaceWindowless = false;
    }
    DestroyControlWindow();
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::RequestUIActivate() { return S_OK; }

// ---- IOleInPlaceSiteWindowless ------------------------------------------------------------

STDMETHODIMP CActiveXCtrl::CanWindowlessActivate() { return S_OK; }

STDMETHODIMP CActiveXCtrl::GetCapture()
{
    if (!m_owner)
        return E_UNEXPECTED;
    return m_captured ? S_OK : S_FALSE;
}

// Windows grants capture to windows only, so the host window takes it and m_captured notes that it
// is held for this control. While the site reports capture, FilterMessage skips the hit test, and
// a drag that leaves the control still reaches it.
STDMETHODIMP CActiveXCtrl::SetCapture(BOOL capture)
{
    if (!m_owner)
        return E_UNEXPECTED;
    m_captured = (capture == TRUE);
    if (m_captured)
        ::SetCapture(m_owner->m_hostWindow);
    else
        ::ReleaseCapture();
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetFocus()
{
    if (!m_owner)
        return E_UNEXPECTED;
    return m_focused ? S_OK : S_FALSE;
}

// Gaining focus goes through the owner; giving it up only clears the flag and moves the focus
// nowhere.
STDMETHODIMP CActiveXCtrl::SetFocus(BOOL focus)
{
    if (!m_owner)
        return E_UNEXPECTED;
    if (focus)
        m_owner->TakeFocus();
    m_focused = (focus == TRUE);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetDC(LPCRECT, DWORD flags, HDC* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_owner)
        return E_UNEXPECTED;
    // A windowless control gets no DC here; it draws into the DC that the owner's PaintSelf passes
    // to its view object.
    if (m_windowless)
        return S_FALSE;
    *out = ::GetDC(m_owner->m_hostWindow);
    if (*out && (flags & OLEDC_PAINTBKGND)) {
        // The DC of the window starts at its own origin, so the bounds are shifted there: {10, 20,
        // 110, 70} fills {0, 0, 100, 50}.
        RECT rc = m_owner->GetBounds();
        ::OffsetRect(&rc, -rc.left, -rc.top);
        ::FillRect(*out, &rc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    }
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::ReleaseDC(HDC hdc)
{
    if (!m_owner)
        return E_UNEXPECTED;
    ::ReleaseDC(m_owner->m_hostWindow, hdc);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::InvalidateRect(LPCRECT rect, BOOL erase)
{
    if (!m_owner)
        return E_UNEXPECTED;
    // A null handle would make the system call invalidate every window on the desktop, so it is
    // refused here.
    if (!m_owner->m_hostWindow)
        return E_FAIL;
    return ::InvalidateRect(m_owner->m_hostWindow, rect, erase) ? S_OK : E_FAIL;
}

STDMETHODIMP CActiveXCtrl::InvalidateRgn(HRGN region, BOOL erase)
{
    if (!m_owner)
        return E_UNEXPECTED;
    return ::InvalidateRgn(m_owner->m_hostWindow, region, erase) ? S_OK : E_FAIL;
}

STDMETHODIMP CActiveXCtrl::ScrollRect(INT, INT, LPCRECT, LPCRECT) { return S_OK; }
STDMETHODIMP CActiveXCtrl::AdjustRect(LPRECT) { return S_OK; }

STDMETHODIMP CActiveXCtrl::OnDefWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (!m_owner)
        return E_UNEXPECTED;
    // Calls the default procedure directly, not the host's window procedure, so the message does
    // not come back through the filter to the control.
    const LRESULT r = ::DefWindowProcW(m_owner->m_hostWindow, message, wParam, lParam);
    if (result)
        *result = r;
    return S_OK;
}

}  // namespace SkinUI
